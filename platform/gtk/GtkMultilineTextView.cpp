#include "platform/gtk/GtkMultilineTextView.h"

#include "platform/glib/GObjectPtr.h"

namespace zelk {

GtkMultilineTextView::GtkMultilineTextView(GtkTextView* view, GtkWidget* namedView)
    : GtkViewBase<TextView>(GTK_WIDGET(view)), namedView_(namedView) {}

void GtkMultilineTextView::setText(const std::optional<std::string>& text) {
    text_ = text;
    GtkTextView* view = GTK_TEXT_VIEW(widget());
    const char* shown = text ? text->c_str() : "";
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(view), shown, -1);
    if (gtk_text_view_get_wrap_mode(view) == GTK_WRAP_NONE) {
        // A text view that does not wrap asks for the width of its text only once it has laid the text out,
        // which may be after its box has shared out the width: a column beside another would get none.
        const auto layout = GObjectPtr<PangoLayout>::adopt(gtk_widget_create_pango_layout(widget(), shown));
        int width = 0;
        pango_layout_get_pixel_size(layout.get(), &width, nullptr);
        const int margins = gtk_text_view_get_left_margin(view) + gtk_text_view_get_right_margin(view);
        // A pixel or two over the text, so that rounding never clips its last glyph.
        gtk_widget_set_size_request(widget(), width + margins + 2, -1);
    }
    if (namedView_ != nullptr) {
        gtk_accessible_update_property(GTK_ACCESSIBLE(namedView_), GTK_ACCESSIBLE_PROPERTY_LABEL, shown, -1);
    }
}

}  // namespace zelk
