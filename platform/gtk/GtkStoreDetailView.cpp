// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/GtkStoreDetailView.h"

#include <adwaita.h>

#include "platform/glib/GObjectPtr.h"

namespace zelk {

namespace {

// The result points into the argument, so it is valid only as long as that optional lives and is
// unchanged. The GTK setters used here copy the text.
const char* orEmpty(const std::optional<std::string>& text) {
    return text ? text->c_str() : "";
}

// Replaces the whole text, and for a view that does not wrap also reserves the width the text
// needs. Wrapping views keep whatever size request they have.
void setText(GtkTextView* view, const std::optional<std::string>& text) {
    const char* shown = orEmpty(text);
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(view), shown, -1);
    if (gtk_text_view_get_wrap_mode(view) == GTK_WRAP_NONE) {
        // A text view that does not wrap asks for the width of its text only once it has laid the text out,
        // which may be after its box has shared out the width: a column beside another would get none.
        const auto layout =
            GObjectPtr<PangoLayout>::adopt(gtk_widget_create_pango_layout(GTK_WIDGET(view), shown));
        int width = 0;
        pango_layout_get_pixel_size(layout.get(), &width, nullptr);
        // A text 100 pixels wide with margins of 8 and 8 requests 100 + 16 + 2 = 118 pixels. The
        // height of -1 leaves that dimension to the view. The request is replaced on each call, so
        // a shorter text narrows the column again.
        const int margins = gtk_text_view_get_left_margin(view) + gtk_text_view_get_right_margin(view);
        // A pixel or two over the text, so that rounding never clips its last glyph.
        gtk_widget_set_size_request(GTK_WIDGET(view), width + margins + 2, -1);
    }
}

void name(GtkWidget* widget, const std::optional<std::string>& text) {
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, orEmpty(text), -1);
}

}  // namespace

// followWidth() uses both the columns and the clamp without checking them, so the width is watched
// only when both are given. The callback holds a plain pointer to this view; the watcher is the
// last member, hence the first destroyed, and cannot outlive what the callback uses.
GtkStoreDetailView::GtkStoreDetailView(Widgets widgets) : widgets_(widgets) {
    if (widgets_.columns != nullptr && widgets_.clamp != nullptr) {
        windowWidth_ = std::make_unique<GtkWindowWidth>(GTK_WIDGET(widgets_.columns),
                                                        [this](bool desktop) { followWidth(desktop); });
    }
}

void GtkStoreDetailView::followWidth(bool desktop) {
    const bool sideBySide = desktop;
    // The optional is empty before the first report, so that report is applied even when it says
    // false. Later reports of the same state change nothing.
    if (sideBySide_ == sideBySide) {
        return;
    }
    sideBySide_ = sideBySide;
    gtk_orientable_set_orientation(GTK_ORIENTABLE(widgets_.columns),
                                   sideBySide ? GTK_ORIENTATION_HORIZONTAL : GTK_ORIENTATION_VERTICAL);
    gtk_box_set_homogeneous(widgets_.columns, sideBySide);
    gtk_box_set_spacing(widgets_.columns, sideBySide ? 48 : 6);
    // With a clamp of 880 and a gap of 48, two columns of equal width get at most (880 - 48) / 2 =
    // 416 each.
    adw_clamp_set_maximum_size(ADW_CLAMP(widgets_.clamp), sideBySide ? kDesktopClamp : kPhoneClamp);
    if (sideBySide) {
        gtk_widget_add_css_class(GTK_WIDGET(widgets_.columns), "side-by-side");
    } else {
        gtk_widget_remove_css_class(GTK_WIDGET(widgets_.columns), "side-by-side");
    }
}

// Writes every field on each call, with absent texts becoming empty, so nothing of a store shown
// before remains on the screen.
void GtkStoreDetailView::show(const Texts& texts) {
    gtk_label_set_text(widgets_.nameField, orEmpty(texts.nameField));
    setText(widgets_.addressField, texts.addressField);
    setText(widgets_.holidayOpeningTimesField, texts.holidayOpeningTimesField);
    setText(widgets_.openingTimesColumn, texts.openingTimesColumn);
    setText(widgets_.dayNamesColumn, texts.dayNamesColumn);
    setText(widgets_.telephoneField, texts.telephoneField);
    gtk_button_set_label(widgets_.backButton, orEmpty(texts.backButton));
    name(GTK_WIDGET(widgets_.backButton), texts.backButton);
    setText(widgets_.telephoneLabel, texts.telephoneLabel);
    name(GTK_WIDGET(widgets_.telephoneField), texts.telephoneLabel);
    gtk_label_set_text(widgets_.holidayHoursLabel, orEmpty(texts.holidayHoursLabel));
    name(GTK_WIDGET(widgets_.holidayOpeningTimesField), texts.holidayHoursLabel);
    gtk_label_set_text(widgets_.openStatus, orEmpty(texts.openStatus));
    // Visibility depends on whether there is a status at all: a present but empty text still shows
    // the label.
    gtk_widget_set_visible(GTK_WIDGET(widgets_.openStatus), texts.openStatus.has_value());
    gtk_widget_set_visible(widgets_.callButton, texts.canCall);
    if (texts.canCall) {
        // The accessible name includes the number, so "12345" is announced as "Call 12345".
        const std::string call = "Call " + texts.telephoneField.value_or("");
        name(widgets_.callButton, call);
    }
    gtk_widget_set_visible(widgets_.directionsButton, texts.canShowDirections);
}

}  // namespace zelk
