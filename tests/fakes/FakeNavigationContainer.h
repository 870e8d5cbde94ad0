// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "platform/ViewController.h"

namespace zelk::testing {

// A navigation container holding a stack of screens it does not own.
class FakeNavigationContainer : public NavigationContainer {
  public:
    ViewController* topViewController() const override { return stack.empty() ? nullptr : stack.back(); }
    void pushViewControllerAnimated(ViewController& screen, bool) override { stack.push_back(&screen); }
    void popViewControllerAnimated(bool) override {
        if (!stack.empty()) {
            stack.pop_back();
        }
    }

    std::vector<ViewController*> stack;
};

}  // namespace zelk::testing
