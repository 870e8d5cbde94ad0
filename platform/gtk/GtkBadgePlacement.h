// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

namespace zelk {

// Places the basket badge on its button: its left edge on the button's middle and its top on the button's
// top, whatever the count. A long count is cut short at the end ("1234567…") rather than let the badge reach
// the next button's icon; the button's accessible name keeps the whole count.
class GtkBadgePlacement {
  public:
    // Room kept free before the next button's icon (24 pixels wide, in the middle of a button as wide as
    // this one): the badge is at most the button's width less this.
    static constexpr int kIconClearance = 14;

    // badge is an overlay child of layer, the overlay that holds the basket button.
    static void attach(GtkOverlay* layer, GtkLabel* badge);

  private:
    static gboolean onChildPosition(GtkOverlay* layer, GtkWidget* child, GdkRectangle* allocation,
                                    gpointer badge);
};

}  // namespace zelk
