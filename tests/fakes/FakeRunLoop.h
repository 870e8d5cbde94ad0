// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>

#include "platform/RunLoop.h"

namespace zelk::testing {

// A run loop on a virtual clock: nothing runs until the test advances time or drains posted actions.
class FakeRunLoop : public RunLoop {
  public:
    TimerId scheduleRepeatingTimer(Seconds interval, std::function<void()> action) override;
    TimerId scheduleTimer(Seconds delay, std::function<void()> action) override;
    void cancelTimer(TimerId timer) override;
    void post(std::function<void()> action) override;

    // Moves the clock forward, firing due timers in time order (posted actions run first).
    void advance(Seconds duration);
    // Runs posted actions, including ones they post, until none is left.
    void runPosted();

    double now() const { return now_; }
    std::size_t pendingTimers() const { return timers_.size(); }
    std::size_t repeatingTimers() const;
    // The interval of a repeating timer, or 0 for a one-shot or unknown timer.
    double intervalOf(TimerId timer) const;

  private:
    struct Timer {
        double due = 0;
        double interval = 0;  // 0 for one-shot timers
        std::function<void()> action;
    };
    TimerId add(double delay, double interval, std::function<void()> action);

    double now_ = 0;
    TimerId nextId_ = 1;
    std::map<TimerId, Timer> timers_;
    std::vector<std::function<void()>> posted_;
};

}  // namespace zelk::testing
