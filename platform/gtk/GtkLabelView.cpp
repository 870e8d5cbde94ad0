/*
 * Keeps the label's text as an optional, starting from what the GtkLabel shows, so that text() can
 * still tell no text from empty text, which look the same on screen.
 */
#include "platform/gtk/GtkLabelView.h"

namespace zelk {

GtkLabelView::GtkLabelView(GtkLabel* label, GtkWidget* namedControl)
    : GtkViewBase<Label>(GTK_WIDGET(label)), text_(gtk_label_get_text(label)), namedControl_(namedControl) {}

void GtkLabelView::setText(const std::optional<std::string>& text) {
    text_ = text;
    gtk_label_set_text(GTK_LABEL(widget()), text ? text->c_str() : "");
    if (namedControl_) {
        gtk_accessible_update_property(GTK_ACCESSIBLE(namedControl_), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                       text ? text->c_str() : "", -1);
    }
}

}  // namespace zelk
