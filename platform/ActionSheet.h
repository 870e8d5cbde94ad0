#pragma once

#include <string>

#include "platform/View.h"

namespace zelk {

class ActionSheet;

class ActionSheetDelegate {
  public:
    virtual ~ActionSheetDelegate() = default;
    // After the platform has closed the sheet.
    virtual void actionSheetClickedButtonAtIndex(ActionSheet& sheet, int buttonIndex) = 0;
};

// A sheet of buttons rising from the bottom; one of them may be the cancel button.
class ActionSheet {
  public:
    virtual ~ActionSheet() = default;
    virtual void setDelegate(ActionSheetDelegate* delegate) = 0;
    // Returns the new button's index (0 for the first).
    virtual int addButtonWithTitle(const std::string& title) = 0;
    virtual void setCancelButtonIndex(int index) = 0;
    virtual int cancelButtonIndex() const = 0;
    virtual void showFromRectInView(const Rect& rect, View& view, bool animated) = 0;
};

}  // namespace zelk
