// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "platform/glib/GObjectPtr.h"
#include "platform/gtk/GtkWindowWidth.h"

namespace zelk {

// How the map screen shares the window between the map and the list of the nearest stores. On a phone the
// list lies under the map, a few rows high; at desktop widths (GtkWindowWidth::kDesktopFrom) the list is a
// column of kColumnWidth at the map's left, as tall as the map, and the map takes the rest. The window's
// width is followed while the screen is shown.
class GtkMapScreenLayout {
  public:
    static constexpr int kColumnWidth = 360;

    // content holds map and panel, in that order; list is the panel's scrolled list. Not owned.
    GtkMapScreenLayout(GtkBox* content, GtkWidget* map, GtkWidget* panel, GtkScrolledWindow* list);
    GtkMapScreenLayout(const GtkMapScreenLayout&) = delete;
    GtkMapScreenLayout& operator=(const GtkMapScreenLayout&) = delete;

    // The desktop's layout, or the phone's.
    void followWidth(bool desktop);
    bool isWide() const { return wide_.value_or(false); }

  private:
    GObjectPtr<GtkBox> content_;
    GtkWidget* map_;
    GtkWidget* panel_;
    GtkScrolledWindow* list_;
    std::optional<bool> wide_;
    GtkWindowWidth windowWidth_;
};

}  // namespace zelk
