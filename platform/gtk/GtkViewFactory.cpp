#include "platform/gtk/GtkViewFactory.h"

#include "platform/gtk/GtkBadgeView.h"
#include "platform/gtk/GtkViewBase.h"

namespace zelk {

std::unique_ptr<View> GtkViewFactory::makeView(const Rect& frame) {
    GtkWidget* overlay = gtk_overlay_new();
    auto view = std::make_unique<GtkWidgetView>(overlay);
    view->viewCore().setSubviewLayer(GTK_OVERLAY(overlay));
    view->setFrame(frame);
    return view;
}

std::unique_ptr<BadgeView> GtkViewFactory::makeBadgeView(const std::string& text) {
    auto badge = std::make_unique<GtkBadgeView>(text);
    // A badge stays at its place on its button (the middle) when the button grows.
    badge->viewCore().setResizing(GtkViewCore::Resizing::proportionalX);
    return badge;
}

std::shared_ptr<ActionSheet> GtkViewFactory::makeActionSheet() {
    return std::make_shared<GtkActionSheet>(sheetLayer_);
}

void GtkViewFactory::showAlert(const std::string& title, const std::string& message,
                               const std::string& cancelButton) {
    alert_.show(title, message, cancelButton);
}

}  // namespace zelk
