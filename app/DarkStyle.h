// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

#include "platform/glib/GObjectPtr.h"

namespace zelk {

// The dark style's colours (style-dark.css) over the app's stylesheet while libadwaita's style manager says
// the style is dark: the system prefers dark, or high contrast asks for it.
class DarkStyle {
  public:
    DarkStyle();
    ~DarkStyle();
    DarkStyle(const DarkStyle&) = delete;
    DarkStyle& operator=(const DarkStyle&) = delete;

  private:
    static void onDarkChanged(GObject* manager, GParamSpec*, gpointer data);
    void apply(bool dark);

    GObjectPtr<GtkCssProvider> provider_;
    GObject* manager_ = nullptr;
    gulong handler_ = 0;
    bool applied_ = false;
};

}  // namespace zelk
