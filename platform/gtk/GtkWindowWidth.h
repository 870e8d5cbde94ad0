// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/glib/GObjectPtr.h"

namespace zelk {

// Tells a layout whether the window its widget is shown in has a desktop's width (kDesktopFrom pixels and
// more) or a phone's: once the widget is realized and then at every change, until the widget is unrealized
// or this is destroyed. Where libadwaita has breakpoints (1.4) the window's one breakpoint decides, else the
// window's size as its surface reports it.
class GtkWindowWidth {
  public:
    static constexpr int kDesktopFrom = 720;

    GtkWindowWidth(GtkWidget* widget, std::function<void(bool desktop)> changed);
    ~GtkWindowWidth();
    GtkWindowWidth(const GtkWindowWidth&) = delete;
    GtkWindowWidth& operator=(const GtkWindowWidth&) = delete;

  private:
    void watchWindow();
    void stopWatching();
    static void onRealize(GtkWidget* widget, gpointer data);
    static void onUnrealize(GtkWidget* widget, gpointer data);
    static void onWindowLayout(GdkSurface* surface, int width, int height, gpointer data);
    // Follows the window's desktop breakpoint; false where there is none to follow.
    bool followBreakpoint();
    void report(bool desktop);

    GObjectPtr<GtkWidget> widget_;
    std::function<void(bool desktop)> changed_;
    GObjectPtr<GdkSurface> surface_;
    GObjectPtr<GObject> breakpoint_;
    // What was last reported: no call when nothing changed.
    int reported_ = -1;
};

}  // namespace zelk
