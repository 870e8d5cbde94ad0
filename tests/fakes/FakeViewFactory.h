#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ViewFactory.h"
#include "tests/fakes/FakeActionSheet.h"
#include "tests/fakes/FakeViews.h"

namespace zelk::testing {

// Makes fake views (named "view1", "view2", ... and "badge"), keeps a pointer to each for the test, and
// keeps every action sheet it made alive, as the platform does while one is shown.
class FakeViewFactory : public ViewFactory {
  public:
    struct Alert {
        std::string title;
        std::string message;
        std::string cancelButton;
    };

    std::unique_ptr<View> makeView(const Rect& frame) override {
        auto view = std::make_unique<FakeView>("view" + std::to_string(views.size() + 1), frame);
        view->log = log;
        views.push_back(view.get());
        return view;
    }
    std::unique_ptr<BadgeView> makeBadgeView(const std::string& text) override {
        auto badge = std::make_unique<FakeBadgeView>(text);
        badge->log = log;
        badges.push_back(badge.get());
        return badge;
    }
    std::shared_ptr<ActionSheet> makeActionSheet() override {
        auto sheet = std::make_shared<FakeActionSheet>();
        sheets.push_back(sheet);
        return sheet;
    }
    void showAlert(const std::string& title, const std::string& message,
                   const std::string& cancelButton) override {
        alerts.push_back(Alert{title, message, cancelButton});
    }

    EventLog* log = nullptr;
    std::vector<FakeView*> views;        // owned by whoever asked for them
    std::vector<FakeBadgeView*> badges;  // owned by whoever asked for them
    std::vector<std::shared_ptr<FakeActionSheet>> sheets;
    std::vector<Alert> alerts;
};

}  // namespace zelk::testing
