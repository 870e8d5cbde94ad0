// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace zelk {

// Runs work away from the main thread, one piece after the other in the order given. The work hands its
// result back with RunLoop::post; it shares nothing else with the main thread.
class BackgroundQueue {
  public:
    virtual ~BackgroundQueue() = default;
    virtual void run(std::function<void()> work) = 0;
};

}  // namespace zelk
