#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "platform/glib/GObjectPtr.h"

namespace zelk {

// How the map screen shares the window between the map and the list of the nearest stores. On a phone the
// list lies under the map, a few rows high; from kWideFrom pixels of window width the list is a column of
// kColumnWidth at the map's left, as tall as the map, and the map takes the rest. The window's width is
// followed while the screen is shown.
class GtkMapScreenLayout {
  public:
    static constexpr int kWideFrom = 720;
    static constexpr int kColumnWidth = 360;

    // content holds map and panel, in that order; list is the panel's scrolled list. Not owned.
    GtkMapScreenLayout(GtkBox* content, GtkWidget* map, GtkWidget* panel, GtkScrolledWindow* list);
    ~GtkMapScreenLayout();
    GtkMapScreenLayout(const GtkMapScreenLayout&) = delete;
    GtkMapScreenLayout& operator=(const GtkMapScreenLayout&) = delete;

    // The layout for a window that wide.
    void followWidth(int width);
    bool isWide() const { return wide_.value_or(false); }

  private:
    void watchWindow();
    void stopWatching();
    static void onRealize(GtkWidget* widget, gpointer data);
    static void onUnrealize(GtkWidget* widget, gpointer data);
    static void onWindowLayout(GdkSurface* surface, int width, int height, gpointer data);

    GObjectPtr<GtkBox> content_;
    GtkWidget* map_;
    GtkWidget* panel_;
    GtkScrolledWindow* list_;
    GObjectPtr<GdkSurface> surface_;
    std::optional<bool> wide_;
};

}  // namespace zelk
