// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace zelk {

// The main thread's run loop: every handler of the app runs from here.
class RunLoop {
  public:
    using TimerId = std::uint64_t;
    using Seconds = std::chrono::duration<double>;

    virtual ~RunLoop() = default;

    // Calls action every interval, the first time one interval from now, until cancelled.
    virtual TimerId scheduleRepeatingTimer(Seconds interval, std::function<void()> action) = 0;
    // Calls action once, delay from now, unless cancelled first.
    virtual TimerId scheduleTimer(Seconds delay, std::function<void()> action) = 0;
    virtual void cancelTimer(TimerId timer) = 0;
    // Runs action on the main thread soon. Safe to call from any thread.
    virtual void post(std::function<void()> action) = 0;
};

}  // namespace zelk
