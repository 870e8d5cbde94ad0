#pragma once

#include <memory>
#include <string>

#include "platform/ViewFactory.h"
#include "platform/gtk/GtkActionSheet.h"
#include "platform/gtk/GtkAlert.h"

namespace zelk {

// Views that the screens make themselves. Plain views can take subviews (each is a GtkOverlay); badges
// are GtkBadgeViews; action sheets and alerts use the window's layers for them.
class GtkViewFactory : public ViewFactory {
  public:
    GtkViewFactory(GtkActionSheet::Layer& sheetLayer, GtkAlert& alert)
        : sheetLayer_(sheetLayer), alert_(alert) {}

    std::unique_ptr<View> makeView(const Rect& frame) override;
    std::unique_ptr<BadgeView> makeBadgeView(const std::string& text) override;
    std::shared_ptr<ActionSheet> makeActionSheet() override;
    void showAlert(const std::string& title, const std::string& message,
                   const std::string& cancelButton) override;

  private:
    GtkActionSheet::Layer& sheetLayer_;
    GtkAlert& alert_;
};

}  // namespace zelk
