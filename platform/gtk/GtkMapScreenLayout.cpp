#include "platform/gtk/GtkMapScreenLayout.h"

namespace zelk {

namespace {

// The list's height under the map on a phone.
constexpr int kListHeightUnderMap = 150;

}  // namespace

GtkMapScreenLayout::GtkMapScreenLayout(GtkBox* content, GtkWidget* map, GtkWidget* panel,
                                       GtkScrolledWindow* list)
    : content_(GObjectPtr<GtkBox>::retain(content)), map_(map), panel_(panel), list_(list) {
    g_signal_connect(content, "realize", G_CALLBACK(&GtkMapScreenLayout::onRealize), this);
    g_signal_connect(content, "unrealize", G_CALLBACK(&GtkMapScreenLayout::onUnrealize), this);
    if (gtk_widget_get_realized(GTK_WIDGET(content))) {
        watchWindow();
    }
}

GtkMapScreenLayout::~GtkMapScreenLayout() {
    stopWatching();
    g_signal_handlers_disconnect_by_data(content_.get(), this);
}

void GtkMapScreenLayout::onRealize(GtkWidget*, gpointer data) {
    static_cast<GtkMapScreenLayout*>(data)->watchWindow();
}

void GtkMapScreenLayout::onUnrealize(GtkWidget*, gpointer data) {
    static_cast<GtkMapScreenLayout*>(data)->stopWatching();
}

void GtkMapScreenLayout::watchWindow() {
    stopWatching();
    GtkNative* native = gtk_widget_get_native(GTK_WIDGET(content_.get()));
    GdkSurface* surface = native != nullptr ? gtk_native_get_surface(native) : nullptr;
    if (surface == nullptr) {
        return;
    }
    surface_ = GObjectPtr<GdkSurface>::retain(surface);
    g_signal_connect(surface, "layout", G_CALLBACK(&GtkMapScreenLayout::onWindowLayout), this);
    followWidth(gdk_surface_get_width(surface));
}

void GtkMapScreenLayout::stopWatching() {
    if (surface_) {
        g_signal_handlers_disconnect_by_data(surface_.get(), this);
        surface_.reset();
    }
}

void GtkMapScreenLayout::onWindowLayout(GdkSurface*, int width, int, gpointer data) {
    static_cast<GtkMapScreenLayout*>(data)->followWidth(width);
}

void GtkMapScreenLayout::followWidth(int width) {
    const bool wide = width >= kWideFrom;
    if (wide_ == wide) {
        return;
    }
    wide_ = wide;
    GtkBox* content = content_.get();
    gtk_orientable_set_orientation(GTK_ORIENTABLE(content),
                                   wide ? GTK_ORIENTATION_HORIZONTAL : GTK_ORIENTATION_VERTICAL);
    if (wide) {
        // A column before the map.
        gtk_box_reorder_child_after(content, panel_, nullptr);
        gtk_widget_set_size_request(panel_, kColumnWidth, -1);
        gtk_scrolled_window_set_max_content_height(list_, -1);
        gtk_widget_set_vexpand(GTK_WIDGET(list_), TRUE);
        gtk_widget_add_css_class(panel_, "beside-map");
    } else {
        gtk_box_reorder_child_after(content, panel_, map_);
        gtk_widget_set_size_request(panel_, -1, -1);
        gtk_widget_set_vexpand(GTK_WIDGET(list_), FALSE);
        gtk_scrolled_window_set_max_content_height(list_, kListHeightUnderMap);
        gtk_widget_remove_css_class(panel_, "beside-map");
    }
}

}  // namespace zelk
