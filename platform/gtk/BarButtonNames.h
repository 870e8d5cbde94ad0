// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace zelk {

// What screen readers call the bar's buttons, on the browser screen and the map screen alike: the shop's
// caption, or the app's own name for the button where the caption is empty or missing (the caption on
// screen stays as the shop gave it); the basket button's name carries the basket's count.
class BarButtonNames {
  public:
    // index: products 0, stores 1, basket 2, catalogue 3, more 4.
    static std::string name(int index, const std::optional<std::string>& caption);
    // "Basket, 3 items" in the form the user's language gives, with the shop's caption for "Basket".
    static std::string basketName(const std::optional<std::string>& caption, std::optional<int> count);
    static void apply(GtkWidget* button, const std::string& name);
};

}  // namespace zelk
