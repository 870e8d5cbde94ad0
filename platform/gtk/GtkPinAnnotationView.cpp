// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/GtkPinAnnotationView.h"

#include "platform/Translation.h"

#include <cmath>

#include "platform/CalloutPlacement.h"

namespace zelk {

namespace {

// GTK takes NUL-terminated texts.
std::optional<std::string> owned(std::optional<std::string_view> text) {
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

constexpr const char* kPinResource = "/com/zelk/Zelk/icons/pin.svg";
constexpr int kPinWidth = 28;
constexpr int kPinHeight = 40;

// One picture for every pin, decoded once.
GdkPaintable* pinPicture() {
    static GdkTexture* const picture = [] {
        g_autoptr(GdkPixbuf) pixbuf =
            gdk_pixbuf_new_from_resource_at_scale(kPinResource, kPinWidth * 2, kPinHeight * 2, TRUE, nullptr);
        return pixbuf != nullptr ? gdk_texture_new_for_pixbuf(pixbuf) : nullptr;
    }();
    return GDK_PAINTABLE(picture);
}

ShumateMarker* newMarker() {
    // A button to assistive technologies: it is what a user picks to see a store. The marker layer's own
    // click handling selects it, which opens the callout.
    GtkWidget* marker =
        GTK_WIDGET(g_object_new(SHUMATE_TYPE_MARKER, "accessible-role", GTK_ACCESSIBLE_ROLE_BUTTON, nullptr));
    GtkWidget* picture = gtk_image_new_from_paintable(pinPicture());
    gtk_image_set_pixel_size(GTK_IMAGE(picture), kPinHeight);
    gtk_widget_set_size_request(picture, kPinWidth, kPinHeight);
    // The marker layer centres a marker on its location; an empty lower half puts the tip there.
    gtk_widget_set_margin_bottom(picture, kPinHeight);
    gtk_widget_add_css_class(marker, "map-pin");
    shumate_marker_set_child(SHUMATE_MARKER(marker), picture);
    return SHUMATE_MARKER(marker);
}

}  // namespace

GtkPinAnnotationView::GtkPinAnnotationView(std::shared_ptr<MapAnnotation> annotation,
                                           std::string reuseIdentifier)
    : marker_(GObjectPtr<ShumateMarker>::sink(newMarker())), reuseIdentifier_(std::move(reuseIdentifier)) {
    // Enter or Space on a focused pin, and a screen reader's action on it, pick it as a click does.
    const auto actions = GObjectPtr<GSimpleActionGroup>::adopt(g_simple_action_group_new());
    const auto pick = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new("activate", nullptr));
    g_signal_connect(pick.get(), "activate", G_CALLBACK(&GtkPinAnnotationView::onActivate), this);
    g_action_map_add_action(G_ACTION_MAP(actions.get()), G_ACTION(pick.get()));
    gtk_widget_insert_action_group(widget(), "pin", G_ACTION_GROUP(actions.get()));
    GtkEventController* keys = gtk_shortcut_controller_new();
    for (guint key : {GDK_KEY_Return, GDK_KEY_KP_Enter, GDK_KEY_space}) {
        gtk_shortcut_controller_add_shortcut(
            GTK_SHORTCUT_CONTROLLER(keys),
            gtk_shortcut_new(gtk_keyval_trigger_new(key, static_cast<GdkModifierType>(0)),
                             gtk_named_action_new("pin.activate")));
    }
    gtk_widget_add_controller(widget(), keys);
    gtk_widget_set_focusable(widget(), TRUE);
    setAnnotation(std::move(annotation));
}

void GtkPinAnnotationView::onActivate(GSimpleAction*, GVariant*, gpointer data) {
    auto* self = static_cast<GtkPinAnnotationView*>(data);
    if (self->activate_) {
        auto handler = self->activate_;
        handler();
    }
}

GtkPinAnnotationView::~GtkPinAnnotationView() {
    // The action group outlives nothing of this view.
    gtk_widget_insert_action_group(widget(), "pin", nullptr);
    if (popover_ != nullptr) {
        g_signal_handlers_disconnect_by_data(popover_, this);
        gtk_widget_unparent(popover_);
    }
}

std::string GtkPinAnnotationView::storeName() const {
    // A store without a title is named by its address, or else as a store.
    for (const auto& text : {annotation_ ? owned(annotation_->title()) : std::nullopt,
                             annotation_ ? owned(annotation_->subtitle()) : std::nullopt}) {
        if (text && !text->empty()) {
            return *text;
        }
    }
    return _("Store");
}

void GtkPinAnnotationView::setAnnotation(std::shared_ptr<MapAnnotation> annotation) {
    annotation_ = std::move(annotation);
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   storeName().c_str(), -1);
    if (annotation_) {
        const Coordinate where = annotation_->coordinate();
        shumate_location_set_location(SHUMATE_LOCATION(widget()), where.latitude, where.longitude);
    }
    fillCallout();
}

void GtkPinAnnotationView::setRightCalloutDetailDisclosureButton(std::function<void()> action) {
    detailAction_ = std::move(action);
    if (detailButton_ != nullptr) {
        gtk_widget_set_visible(detailButton_, static_cast<bool>(detailAction_));
    }
}

void GtkPinAnnotationView::setCalloutStatus(const std::optional<std::string>& status) {
    status_ = status;
    fillCallout();
}

bool GtkPinAnnotationView::showsCallout() const {
    // A store without a name still has a callout: empty, with its detail button.
    return canShowCallout_ && annotation_ != nullptr;
}

void GtkPinAnnotationView::buildCallout() {
    if (popover_ != nullptr) {
        return;
    }
    popover_ = gtk_popover_new();
    // Not modal: with the callout open, a press on the bar acts at once; the map view closes the callout on
    // a click beside the pins and on Escape.
    gtk_popover_set_autohide(GTK_POPOVER(popover_), FALSE);
    gtk_widget_add_css_class(popover_, "callout");
    // Without a compositor the popover's see-through shadow and arrow margins come out black: there it is a
    // plain box.
    if (!gdk_display_is_composited(gtk_widget_get_display(widget()))) {
        gtk_popover_set_has_arrow(GTK_POPOVER(popover_), FALSE);
        gtk_widget_add_css_class(popover_, "opaque");
    }
    gtk_popover_set_position(GTK_POPOVER(popover_), GTK_POS_TOP);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10);
    GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    gtk_widget_set_valign(texts, GTK_ALIGN_CENTER);
    titleLabel_ = gtk_label_new(nullptr);
    gtk_label_set_xalign(GTK_LABEL(titleLabel_), 0);
    gtk_label_set_wrap(GTK_LABEL(titleLabel_), TRUE);
    // A long name without blanks breaks inside its words rather than pushing the button out.
    gtk_label_set_wrap_mode(GTK_LABEL(titleLabel_), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(titleLabel_), 28);
    gtk_widget_add_css_class(titleLabel_, "callout-title");
    subtitleLabel_ = gtk_label_new(nullptr);
    gtk_label_set_xalign(GTK_LABEL(subtitleLabel_), 0);
    gtk_label_set_wrap(GTK_LABEL(subtitleLabel_), TRUE);
    gtk_label_set_wrap_mode(GTK_LABEL(subtitleLabel_), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(subtitleLabel_), 28);
    gtk_widget_add_css_class(subtitleLabel_, "callout-subtitle");
    statusLabel_ = gtk_label_new(nullptr);
    gtk_label_set_xalign(GTK_LABEL(statusLabel_), 0);
    gtk_widget_add_css_class(statusLabel_, "callout-status");
    gtk_box_append(GTK_BOX(texts), titleLabel_);
    gtk_box_append(GTK_BOX(texts), subtitleLabel_);
    gtk_box_append(GTK_BOX(texts), statusLabel_);
    gtk_box_append(GTK_BOX(row), texts);

    GtkWidget* detail = gtk_button_new_from_icon_name("go-next-symbolic");
    gtk_widget_set_valign(detail, GTK_ALIGN_CENTER);
    gtk_widget_add_css_class(detail, "callout-detail");
    gtk_widget_add_css_class(detail, "circular");
    gtk_box_append(GTK_BOX(row), detail);
    detailButton_ = detail;
    g_signal_connect(detail, "clicked", G_CALLBACK(&GtkPinAnnotationView::onDetailClicked), this);
    gtk_widget_set_visible(detail, static_cast<bool>(detailAction_));

    gtk_popover_set_child(GTK_POPOVER(popover_), row);
    gtk_widget_set_parent(popover_, widget());
    // Above the pin's head until placeCallout() knows better.
    const GdkRectangle head{kPinWidth / 2, 0, 1, 1};
    gtk_popover_set_pointing_to(GTK_POPOVER(popover_), &head);
    g_signal_connect(popover_, "closed", G_CALLBACK(&GtkPinAnnotationView::onPopoverClosed), this);
    fillCallout();
}

void GtkPinAnnotationView::onDetailClicked(GtkButton*, gpointer data) {
    auto* self = static_cast<GtkPinAnnotationView*>(data);
    if (self->detailAction_) {
        auto action = self->detailAction_;
        action();
    }
    // The details cover the map; the callout is not left to reappear over the map when they close.
    self->closeCallout();
}

void GtkPinAnnotationView::fillCallout() {
    if (popover_ == nullptr) {
        return;
    }
    const std::optional<std::string> title = annotation_ ? owned(annotation_->title()) : std::nullopt;
    const std::optional<std::string> subtitle = annotation_ ? owned(annotation_->subtitle()) : std::nullopt;
    gtk_label_set_text(GTK_LABEL(titleLabel_), title ? title->c_str() : "");
    gtk_label_set_text(GTK_LABEL(subtitleLabel_), subtitle ? subtitle->c_str() : "");
    gtk_widget_set_visible(subtitleLabel_, subtitle && !subtitle->empty());
    gtk_label_set_text(GTK_LABEL(statusLabel_), status_ ? status_->c_str() : "");
    gtk_widget_set_visible(statusLabel_, status_.has_value());
    const bool named = title && !title->empty();
    gtk_widget_set_visible(titleLabel_, named);
    g_autofree char* name = g_strdup_printf(_("Details of %s"), storeName().c_str());
    gtk_accessible_update_property(GTK_ACCESSIBLE(detailButton_), GTK_ACCESSIBLE_PROPERTY_LABEL, name, -1);
    gtk_widget_set_tooltip_text(detailButton_, _("Details"));
}

void GtkPinAnnotationView::openCallout() {
    // A popover needs a shown parent to point at; a pin off the screen keeps its selection only.
    if (!showsCallout() || !gtk_widget_get_mapped(widget())) {
        return;
    }
    buildCallout();
    gtk_popover_popup(GTK_POPOVER(popover_));
    // Measured once shown: a hidden popover has no size.
    placeCallout();
}

void GtkPinAnnotationView::placeCallout() {
    if (popover_ == nullptr || calloutArea_ == nullptr || calloutViewport_ == nullptr || !annotation_ ||
        !gtk_widget_get_visible(popover_)) {
        return;
    }
    // From the map's viewport rather than the marker's allocation, which lags a frame behind a move of
    // the map: the marker layer centres the marker on its location, the pin's tip.
    const Coordinate where = annotation_->coordinate();
    double tipX = 0;
    double tipY = 0;
    shumate_viewport_location_to_widget_coords(calloutViewport_, calloutArea_, where.latitude,
                                               where.longitude, &tipX, &tipY);
    // The popover's whole size, its shadow and arrow included: a callout whose shadow stays inside has its
    // box well inside.
    int width = 0;
    int height = 0;
    gtk_widget_measure(popover_, GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &width, nullptr, nullptr);
    gtk_widget_measure(popover_, GTK_ORIENTATION_VERTICAL, width, nullptr, &height, nullptr, nullptr);
    const CalloutPlacement::Placement placed =
        CalloutPlacement::place({tipX, tipY - kPinHeight, tipY}, width, height,
                                {0, 0, static_cast<double>(gtk_widget_get_width(calloutArea_)),
                                 static_cast<double>(gtk_widget_get_height(calloutArea_))});
    // The marker's picture is its upper half: the head at its top, the tip at its middle.
    const bool below = placed.side == CalloutPlacement::Side::Below;
    const GtkPositionType position = below ? GTK_POS_BOTTOM : GTK_POS_TOP;
    const int shift = static_cast<int>(std::lround(placed.shift));
    GtkPopover* popover = GTK_POPOVER(popover_);
    if (gtk_popover_get_position(popover) != position) {
        gtk_popover_set_position(popover, position);
        const GdkRectangle point{kPinWidth / 2, below ? kPinHeight : 0, 1, 1};
        gtk_popover_set_pointing_to(popover, &point);
    }
    int shown = 0;
    gtk_popover_get_offset(popover, &shown, nullptr);
    if (shown != shift) {
        gtk_popover_set_offset(popover, shift, 0);
    }
}

void GtkPinAnnotationView::closeCallout() {
    if (calloutIsOpen()) {
        gtk_popover_popdown(GTK_POPOVER(popover_));
    }
}

bool GtkPinAnnotationView::calloutIsOpen() const {
    return popover_ != nullptr && gtk_widget_get_visible(popover_);
}

void GtkPinAnnotationView::onPopoverClosed(GtkPopover*, gpointer data) {
    auto* self = static_cast<GtkPinAnnotationView*>(data);
    if (self->calloutClosed_) {
        auto handler = self->calloutClosed_;
        handler();
    }
}

}  // namespace zelk
