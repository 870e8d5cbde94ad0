#pragma once

#include <memory>
#include <string>

#include "platform/ActionSheet.h"
#include "platform/BadgeView.h"
#include "platform/View.h"

namespace zelk {

// Views that the screens make themselves (everything else comes from the layout).
class ViewFactory {
  public:
    virtual ~ViewFactory() = default;
    virtual std::unique_ptr<View> makeView(const Rect& frame) = 0;
    // 25 by 25 at (0, 0) for a one-character text, wider for more.
    virtual std::unique_ptr<BadgeView> makeBadgeView(const std::string& text) = 0;
    // The sheet lives until the platform has closed it and reported the choice; the caller may let go.
    virtual std::shared_ptr<ActionSheet> makeActionSheet() = 0;
    // An alert with a title, a message and one cancel button; closing it has no further effect.
    virtual void showAlert(const std::string& title, const std::string& message,
                           const std::string& cancelButton) = 0;
};

}  // namespace zelk
