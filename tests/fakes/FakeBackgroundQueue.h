// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <vector>

#include "platform/BackgroundQueue.h"

namespace zelk::testing {

// Keeps the work until the test runs it (on the test's thread).
class FakeBackgroundQueue : public BackgroundQueue {
  public:
    void run(std::function<void()> work) override { pending.push_back(std::move(work)); }
    void runAll() {
        std::vector<std::function<void()>> now = std::move(pending);
        pending.clear();
        for (auto& work : now) {
            work();
        }
    }
    std::vector<std::function<void()>> pending;
};

}  // namespace zelk::testing
