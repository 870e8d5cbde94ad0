// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <glib.h>

#include <map>
#include <memory>

#include "platform/RunLoop.h"

namespace zelk {

// The run loop on GLib's default main context, which also drives GTK, libsoup and WebKit's reports.
class GLibRunLoop : public RunLoop {
  public:
    GLibRunLoop();
    ~GLibRunLoop() override;
    GLibRunLoop(const GLibRunLoop&) = delete;
    GLibRunLoop& operator=(const GLibRunLoop&) = delete;

    TimerId scheduleRepeatingTimer(Seconds interval, std::function<void()> action) override;
    TimerId scheduleTimer(Seconds delay, std::function<void()> action) override;
    void cancelTimer(TimerId timer) override;
    void post(std::function<void()> action) override;

  private:
    struct Timer;
    TimerId addTimer(Seconds interval, bool repeats, std::function<void()> action);
    static gboolean fire(gpointer data);

    std::map<TimerId, std::unique_ptr<Timer>> timers_;
};

}  // namespace zelk
