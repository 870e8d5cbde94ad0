// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/GtkBadgePlacement.h"

#include <algorithm>

namespace zelk {

// Hooks the overlay's position signal so that the badge gets a computed rectangle whenever the
// overlay lays out its children. Other overlay children keep GTK's default placement, because the
// handler returns FALSE for them.
void GtkBadgePlacement::attach(GtkOverlay* layer, GtkLabel* badge) {
    gtk_label_set_ellipsize(badge, PANGO_ELLIPSIZE_END);
    gtk_label_set_single_line_mode(badge, TRUE);
    g_signal_connect(layer, "get-child-position", G_CALLBACK(&GtkBadgePlacement::onChildPosition), badge);
}

gboolean GtkBadgePlacement::onChildPosition(GtkOverlay* layer, GtkWidget* child, GdkRectangle* allocation,
                                            gpointer badge) {
    if (child != GTK_WIDGET(badge)) {
        return FALSE;
    }
    const int width = gtk_widget_get_width(GTK_WIDGET(layer));
    int minimumWidth = 0, naturalWidth = 0, minimumHeight = 0, naturalHeight = 0;
    gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, &minimumWidth, &naturalWidth, nullptr, nullptr);
    gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, -1, &minimumHeight, &naturalHeight, nullptr, nullptr);
    allocation->x = width / 2;
    allocation->y = 0;
    // On a button 80 wide, a label of natural width 90 gets min(90, 66) = 66. The minimum wins
    // last, since GTK must not allocate less.
    allocation->width = std::max(minimumWidth, std::min(naturalWidth, width - kIconClearance));
    allocation->height = naturalHeight;
    return TRUE;
}

}  // namespace zelk
