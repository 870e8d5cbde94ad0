// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/GtkMapScreenLayout.h"

namespace zelk {

namespace {

// The list's height under the map on a phone.
constexpr int kListHeightUnderMap = 150;

}  // namespace

// Switches the map screen between a phone's stack and a desktop's two columns. The width watcher
// calls followWidth, which does all the work on the same widgets and keeps the last answer in
// wide_. The watcher is the last member, so its callback finds the others already built.
GtkMapScreenLayout::GtkMapScreenLayout(GtkBox* content, GtkWidget* map, GtkWidget* panel,
                                       GtkScrolledWindow* list)
    : content_(GObjectPtr<GtkBox>::retain(content)),
      map_(map),
      panel_(panel),
      list_(list),
      windowWidth_(GTK_WIDGET(content), [this](bool desktop) { followWidth(desktop); }) {}

void GtkMapScreenLayout::followWidth(bool desktop) {
    const bool wide = desktop;
    // An empty wide_ equals neither true nor false, so the first report sets a layout even for a
    // phone; a repeated one changes nothing.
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
