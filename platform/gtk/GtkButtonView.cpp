#include "platform/gtk/GtkButtonView.h"

namespace zelk {

GtkButtonView::GtkButtonView(GtkButton* button) : GtkViewBase<Button>(GTK_WIDGET(button)) {
    if (GVariant* target = gtk_actionable_get_action_target_value(GTK_ACTIONABLE(button))) {
        if (g_variant_is_of_type(target, G_VARIANT_TYPE_INT32)) {
            tag_ = g_variant_get_int32(target);
        }
    }
    clickedHandler_ = g_signal_connect(button, "clicked", G_CALLBACK(&GtkButtonView::onClicked), this);
}

GtkButtonView::~GtkButtonView() {
    g_signal_handler_disconnect(widget(), clickedHandler_);
}

void GtkButtonView::setTitle(const std::optional<std::string>& title) {
    GtkButton* button = GTK_BUTTON(widget());
    GtkWidget* child = gtk_button_get_child(button);
    // A button with a picture or a composed face keeps it; its title is then its accessible name only.
    if (!child || GTK_IS_LABEL(child)) {
        gtk_button_set_label(button, title ? title->c_str() : "");
    }
    gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   title ? title->c_str() : "", -1);
}

void GtkButtonView::onClicked(GtkButton*, gpointer data) {
    auto* self = static_cast<GtkButtonView*>(data);
    if (self->clickHandler_) {
        // Copied, so that a handler that replaces itself does not destroy the function it runs in.
        auto handler = self->clickHandler_;
        handler();
    }
}

}  // namespace zelk
