// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/glib/GObjectPtr.h"

namespace zelk {

// Tells a layout how wide the window is that its widget is shown in: once the widget is realized and then
// at every change of the window's size, until the widget is unrealized or this is destroyed. Screens that
// arrange themselves otherwise at desktop widths do so from kDesktopFrom pixels.
class GtkWindowWidth {
  public:
    static constexpr int kDesktopFrom = 720;

    GtkWindowWidth(GtkWidget* widget, std::function<void(int width)> changed);
    ~GtkWindowWidth();
    GtkWindowWidth(const GtkWindowWidth&) = delete;
    GtkWindowWidth& operator=(const GtkWindowWidth&) = delete;

  private:
    void watchWindow();
    void stopWatching();
    static void onRealize(GtkWidget* widget, gpointer data);
    static void onUnrealize(GtkWidget* widget, gpointer data);
    static void onWindowLayout(GdkSurface* surface, int width, int height, gpointer data);

    GObjectPtr<GtkWidget> widget_;
    std::function<void(int width)> changed_;
    GObjectPtr<GdkSurface> surface_;
};

}  // namespace zelk
