// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <any>
#include <string>
#include <vector>

#include "platform/ViewController.h"

namespace zelk::testing {

// Records the navigation a screen asks for, in call order: the identifier of each segue and the
// flag of each dismissal. Nothing is presented, and the segue's second argument is dropped.
class FakeScreenHost : public ScreenHost {
  public:
    void performSegueWithIdentifier(const std::string& identifier, const std::any&) override {
        segues.push_back(identifier);
    }
    void dismissViewControllerAnimated(bool animated) override { dismissals.push_back(animated); }

    std::vector<std::string> segues;
    std::vector<bool> dismissals;  // the animated flag of each dismissal
};

}  // namespace zelk::testing
