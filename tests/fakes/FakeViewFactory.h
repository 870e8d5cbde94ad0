// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ViewFactory.h"
#include "tests/fakes/FakeViews.h"

namespace zelk::testing {

// Records the alerts shown.
class FakeViewFactory : public ViewFactory {
  public:
    // The texts of one showAlert() call, held as copies so that they outlive the caller's strings.
    struct Alert {
        std::string title;
        std::string message;
        std::string cancelButton;
    };

    void showAlert(const std::string& title, const std::string& message,
                   const std::string& cancelButton) override {
        // Alerts are appended in call order, so the newest is last and the size tells how many
        // were shown.
        alerts.push_back(Alert{title, message, cancelButton});
    }

    EventLog* log = nullptr;
    std::vector<Alert> alerts;
};

}  // namespace zelk::testing
