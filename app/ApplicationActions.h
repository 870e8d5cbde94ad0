// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

namespace zelk {

// The app-wide commands, as actions of the application with their accelerators: "app.about" shows the
// About window, "app.quit" (Ctrl+Q) ends the app; Ctrl+W closes the window (GTK's "window.close"), which
// ends the app as well, since it has one window.
class ApplicationActions {
  public:
    static void install(GtkApplication* application);
    // The About window over the application's active window: name, version, licence.
    static void showAbout(GtkApplication* application);
};

}  // namespace zelk
