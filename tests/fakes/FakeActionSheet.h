#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ActionSheet.h"

namespace zelk::testing {

// Records how the sheet was built and shown; choose() plays the user's choice.
class FakeActionSheet : public ActionSheet {
  public:
    void setDelegate(ActionSheetDelegate* delegate) override { delegate_ = delegate; }
    int addButtonWithTitle(const std::string& title) override {
        titles.push_back(title);
        return static_cast<int>(titles.size()) - 1;
    }
    void setCancelButtonIndex(int index) override { cancelIndex = index; }
    int cancelButtonIndex() const override { return cancelIndex; }
    void showFromRectInView(const Rect& rect, View& view, bool animated) override {
        shownFrom = rect;
        shownIn = &view;
        shownAnimated = animated;
    }

    // The platform closes the sheet and reports the chosen index to the delegate.
    void choose(int index) {
        if (delegate_ != nullptr) {
            delegate_->actionSheetClickedButtonAtIndex(*this, index);
        }
    }

    ActionSheetDelegate* delegate_ = nullptr;
    std::vector<std::string> titles;
    int cancelIndex = -1;
    std::optional<Rect> shownFrom;
    View* shownIn = nullptr;
    bool shownAnimated = false;
};

}  // namespace zelk::testing
