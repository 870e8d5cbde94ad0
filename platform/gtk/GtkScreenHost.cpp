// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/GtkScreenHost.h"

namespace zelk {

// pages_ stays null here, and that null is how the other methods tell the layer from navigation
// pages.
GtkScreenHost::GtkScreenHost(GtkOverlay* layer, Prepare prepare)
    : layer_(GObjectPtr<GtkOverlay>::retain(layer)), prepare_(std::move(prepare)) {
    gtk_widget_set_visible(GTK_WIDGET(layer_.get()), FALSE);
}

GtkScreenHost::GtkScreenHost(GtkNavigationPages& pages, Prepare prepare)
    : pages_(&pages), prepare_(std::move(prepare)) {}

GtkScreenHost::~GtkScreenHost() {
    dismissViewControllerAnimated(false);
}

void GtkScreenHost::registerSegue(const std::string& identifier, Builder builder) {
    builders_[identifier] = std::move(builder);
}

void GtkScreenHost::performSegueWithIdentifier(const std::string& identifier, const std::any& sender) {
    auto builder = builders_.find(identifier);
    if (builder == builders_.end() || isPresenting()) {
        return;
    }
    Presentation presentation = builder->second();
    // isPresenting() goes by the widget, so a presentation without one could never be dismissed;
    // it is dropped before prepare_ hears of it.
    if (!presentation.widget) {
        return;
    }
    StoryboardSegue segue{identifier, presentation.navigation, presentation.destination};
    if (prepare_) {
        prepare_(segue, sender);
    }
    // Stored before it is shown, so that the leave callback, or a screen dismissing itself from
    // didShow, finds it.
    presented_ = std::move(presentation);
    if (pages_ != nullptr) {
        pages_->push(
            presented_.widget, presented_.title,
            [this] {
                // Gone from the view already; the screen leaves as it would by its own controls.
                if (presented_.leave) {
                    // Run from a copy: leave may dismiss the presentation, which would destroy
                    // presented_'s own function while it is running. The dismissal below then
                    // finds nothing presented and returns.
                    auto leave = presented_.leave;
                    leave();
                }
                dismissViewControllerAnimated(true);
            },
            presented_.owner);
    } else {
        showOnLayer();
    }
    if (presented_.didShow) {
        auto didShow = presented_.didShow;
        didShow();
    }
}

void GtkScreenHost::showOnLayer() {
    gtk_overlay_set_child(layer_.get(), presented_.widget);
    gtk_widget_set_visible(GTK_WIDGET(layer_.get()), TRUE);
    coveredFocus_.cover(GTK_WIDGET(layer_.get()));
    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(layer_.get()));
    // With nothing focusable in the destination, the window's focus is cleared rather than left on
    // a covered widget.
    if (!gtk_widget_child_focus(presented_.widget, GTK_DIR_TAB_FORWARD) && root) {
        gtk_root_set_focus(root, nullptr);
    }
}

void GtkScreenHost::dismissViewControllerAnimated(bool) {
    if (!isPresenting()) {
        return;
    }
    if (pages_ != nullptr) {
        pages_->pop(presented_.widget);
    } else {
        gtk_overlay_set_child(layer_.get(), nullptr);
        gtk_widget_set_visible(GTK_WIDGET(layer_.get()), FALSE);
        coveredFocus_.uncover();
    }
    // The screens go after their widgets have left the window.
    Presentation gone = std::move(presented_);
    // Moving only copies the raw widget pointer, so without this reset isPresenting() would stay
    // true. gone is destroyed on return, when the host is already free again.
    presented_ = Presentation{};
}

}  // namespace zelk
