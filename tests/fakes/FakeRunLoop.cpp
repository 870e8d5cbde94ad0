// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fakes/FakeRunLoop.h"

#include <limits>

namespace zelk::testing {

// Keeps timers under increasing ids with absolute due times on a virtual clock, and runs their
// actions only inside advance(). That call drains posted actions, then repeatedly picks the
// earliest due timer, moves the clock to it, fires it and drains again. Both scheduling methods
// meet in add(), where an interval of 0 marks a one-shot timer.
RunLoop::TimerId FakeRunLoop::add(double delay, double interval, std::function<void()> action) {
    const TimerId id = nextId_++;
    timers_[id] = Timer{now_ + delay, interval, std::move(action)};
    return id;
}

RunLoop::TimerId FakeRunLoop::scheduleRepeatingTimer(Seconds interval, std::function<void()> action) {
    return add(interval.count(), interval.count(), std::move(action));
}

RunLoop::TimerId FakeRunLoop::scheduleTimer(Seconds delay, std::function<void()> action) {
    return add(delay.count(), 0, std::move(action));
}

void FakeRunLoop::cancelTimer(TimerId timer) {
    timers_.erase(timer);
}

void FakeRunLoop::post(std::function<void()> action) {
    posted_.push_back(std::move(action));
}

void FakeRunLoop::runPosted() {
    while (!posted_.empty()) {
        // Taking the whole batch out lets an action post more without disturbing this loop; the
        // new ones run in the next round.
        auto batch = std::move(posted_);
        posted_.clear();
        for (auto& action : batch) {
            action();
        }
    }
}

void FakeRunLoop::advance(Seconds duration) {
    const double end = now_ + duration.count();
    runPosted();
    for (;;) {
        TimerId next = 0;
        double due = std::numeric_limits<double>::infinity();
        for (const auto& [id, timer] : timers_) {
            // The strict comparison lets the lower id win when two timers are due together.
            if (timer.due < due) {
                due = timer.due;
                next = id;
            }
        }
        // A small tolerance, so that 3 + 3 + 3 lands on 9 despite rounding.
        if (next == 0 || due > end + 1e-9) {
            break;
        }
        // A negative delay gives a due time in the past, which must not turn the clock back.
        now_ = std::max(now_, due);
        Timer& timer = timers_[next];
        // The action is copied and its timer moved on or erased before it runs, so it may cancel
        // its own timer.
        auto action = timer.action;
        if (timer.interval > 0) {
            // Counts from the due time: with an interval of 3, advancing by 10 from 0 fires at 3,
            // 6 and 9.
            timer.due += timer.interval;
        } else {
            timers_.erase(next);
        }
        action();
        runPosted();
    }
    now_ = end;
}

std::size_t FakeRunLoop::repeatingTimers() const {
    std::size_t count = 0;
    for (const auto& [id, timer] : timers_) {
        count += timer.interval > 0 ? 1 : 0;
    }
    return count;
}

double FakeRunLoop::intervalOf(TimerId timer) const {
    auto found = timers_.find(timer);
    return found == timers_.end() ? 0 : found->second.interval;
}

}  // namespace zelk::testing
