/*
 * Draws the basket badge as a GTK widget of its own and wraps it as a view. setText stores the
 * string twice, in the view for text() and as a C copy in the widget, which the measure and
 * snapshot handlers read when GTK calls them. Measuring and drawing build their Pango layout
 * through the same helper, so the width asked for fits the text drawn.
 */
#include "platform/gtk/GtkBadgeView.h"

#include <algorithm>
#include <cmath>

#include "platform/glib/GObjectPtr.h"

namespace zelk {

namespace {

constexpr double kMinimumWidth = 25;
constexpr double kTextPadding = 16;  // both sides together, inside the border
constexpr double kFontPixels = 13;

// GObject allocates this struct as plain memory and runs no C++ constructor, so the text is a raw
// string that init clears and finalize frees. parent must stay first: the casts between GtkWidget
// and BadgeWidget rely on it.
struct BadgeWidget {
    GtkWidget parent;
    char* text;
};

struct BadgeWidgetClass {
    GtkWidgetClass parentClass;
};

G_DEFINE_TYPE(BadgeWidget, badge_widget, GTK_TYPE_WIDGET)

GObjectPtr<PangoLayout> newTextLayout(GtkWidget* widget, const char* text) {
    auto layout = GObjectPtr<PangoLayout>::adopt(gtk_widget_create_pango_layout(widget, text));
    PangoFontDescription* font = pango_font_description_from_string("Sans Bold");
    pango_font_description_set_absolute_size(font, kFontPixels * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font);
    // The layout keeps its own copy of the description, so this one can go.
    pango_font_description_free(font);
    return layout;
}

double badgeWidth(GtkWidget* widget, const char* text) {
    // Counts characters, not bytes. Empty text takes this path too and needs no layout.
    if (g_utf8_strlen(text, -1) <= 1) {
        return kMinimumWidth;
    }
    const GObjectPtr<PangoLayout> layout = newTextLayout(widget, text);
    int width = 0;
    pango_layout_get_pixel_size(layout.get(), &width, nullptr);
    // Text 14 wide gives 14 + 16 = 30; text 7 wide gives 23, which is raised to 25.
    return std::max(kMinimumWidth, std::ceil(width + kTextPadding));
}

// Cairo itself draws the straight edges: the second arc is joined to the end of the first along
// the bottom, and closing the path adds the top. The new sub-path keeps an earlier current point
// from being joined to the first arc. At equal width and height the shape is a circle.
void pillPath(cairo_t* cr, double x, double y, double width, double height) {
    const double radius = height / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + width - radius, y + radius, radius, -G_PI / 2, G_PI / 2);
    cairo_arc(cr, x + radius, y + radius, radius, G_PI / 2, 3 * G_PI / 2);
    cairo_close_path(cr);
}

void badgeWidgetSnapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
    auto* badge = reinterpret_cast<BadgeWidget*>(widget);
    const double width = gtk_widget_get_width(widget);
    const double height = gtk_widget_get_height(widget);
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    cairo_t* cr = gtk_snapshot_append_cairo(snapshot, &bounds);

    // A soft shadow under the pill, then the red body inside the white border.
    const double inset = 1.5;
    // The border is 2 wide and centred on the path, so it reaches 1 outside it; an inset of 1.5
    // keeps it within the widget. A 25 by 25 badge has a 22 by 22 pill.
    const double pillWidth = width - 2 * inset;
    const double pillHeight = height - 2 * inset;
    cairo_save(cr);
    cairo_translate(cr, 0, 0.8);
    pillPath(cr, inset, inset, pillWidth, pillHeight);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_fill(cr);
    cairo_restore(cr);

    pillPath(cr, inset, inset, pillWidth, pillHeight);
    cairo_pattern_t* body = cairo_pattern_create_linear(0, inset, 0, inset + pillHeight);
    cairo_pattern_add_color_stop_rgb(body, 0, 0.95, 0.12, 0.12);
    cairo_pattern_add_color_stop_rgb(body, 1, 0.78, 0.0, 0.0);
    cairo_set_source(cr, body);
    // The path is kept, so that the border below follows the same outline.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(body);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);

    // The gloss: a light band over the upper half, fading out towards the middle.
    cairo_save(cr);
    // One further in is the inner edge of the border, so the clip keeps the gloss off the white.
    // The restore below lifts the clip again before the text is drawn.
    pillPath(cr, inset + 1, inset + 1, pillWidth - 2, pillHeight - 2);
    cairo_clip(cr);
    cairo_pattern_t* gloss = cairo_pattern_create_linear(0, inset, 0, inset + pillHeight / 2);
    cairo_pattern_add_color_stop_rgba(gloss, 0, 1, 1, 1, 0.65);
    cairo_pattern_add_color_stop_rgba(gloss, 1, 1, 1, 1, 0.12);
    cairo_set_source(cr, gloss);
    cairo_rectangle(cr, 0, 0, width, inset + pillHeight / 2);
    cairo_fill(cr);
    cairo_pattern_destroy(gloss);
    cairo_restore(cr);

    if (badge->text && *badge->text) {
        const GObjectPtr<PangoLayout> layout = newTextLayout(widget, badge->text);
        int textWidth = 0;
        int textHeight = 0;
        pango_layout_get_pixel_size(layout.get(), &textWidth, &textHeight);
        cairo_move_to(cr, (width - textWidth) / 2, inset + (pillHeight - textHeight) / 2);
        cairo_set_source_rgb(cr, 1, 1, 1);
        pango_cairo_show_layout(cr, layout.get());
    }
    cairo_destroy(cr);
}

// Minimum and natural size are the same, so a parent that respects the minimum cannot squeeze the
// count. The cast drops nothing, as badgeWidth has already rounded up. A baseline of -1 means
// there is none.
void badgeWidgetMeasure(GtkWidget* widget, GtkOrientation orientation, int, int* minimum, int* natural,
                        int* minimumBaseline, int* naturalBaseline) {
    auto* badge = reinterpret_cast<BadgeWidget*>(widget);
    const double size = orientation == GTK_ORIENTATION_HORIZONTAL
                            ? badgeWidth(widget, badge->text ? badge->text : "")
                            : GtkBadgeView::kHeight;
    *minimum = *natural = static_cast<int>(size);
    *minimumBaseline = *naturalBaseline = -1;
}

void badgeWidgetFinalize(GObject* object) {
    g_free(reinterpret_cast<BadgeWidget*>(object)->text);
    // Chained up last, because the object must not be touched after the parent's finalize.
    G_OBJECT_CLASS(badge_widget_parent_class)->finalize(object);
}

void badge_widget_class_init(BadgeWidgetClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = badgeWidgetFinalize;
    GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(klass);
    widgetClass->snapshot = badgeWidgetSnapshot;
    widgetClass->measure = badgeWidgetMeasure;
    gtk_widget_class_set_css_name(widgetClass, "badge");
    gtk_widget_class_set_accessible_role(widgetClass, GTK_ACCESSIBLE_ROLE_IMG);
}

void badge_widget_init(BadgeWidget* badge) {
    badge->text = nullptr;
    gtk_widget_set_can_target(GTK_WIDGET(badge), FALSE);
    gtk_widget_set_can_focus(GTK_WIDGET(badge), FALSE);
}

}  // namespace

GtkBadgeView::GtkBadgeView(const std::string& text)
    : GtkViewBase<BadgeView>(GTK_WIDGET(g_object_new(badge_widget_get_type(), nullptr))) {
    setText(text);
}

double GtkBadgeView::widthForText(GtkWidget* widget, const std::string& text) {
    return badgeWidth(widget, text.c_str());
}

void GtkBadgeView::setText(const std::string& text) {
    text_ = text;
    auto* badge = reinterpret_cast<BadgeWidget*>(widget());
    g_free(badge->text);
    badge->text = g_strdup(text.c_str());
    gtk_widget_queue_resize(widget());
    gtk_widget_queue_draw(widget());

    // Empty text reads "Basket, 0 items", and "1" reads "Basket, 1 item".
    const std::string count = text.empty() ? "0" : text;
    const std::string name = "Basket, " + count + (count == "1" ? " item" : " items");
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget()), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(), -1);

    // Resized to the text, keeping its origin.
    Rect frame = this->frame();
    frame.width = widthForText(widget(), text);
    frame.height = kHeight;
    setFrame(frame);
}

}  // namespace zelk
