// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace zelk {

// An alert as the desktop shows one: a dialog over the window, with a title, a message and one
// button that closes it (Escape closes it too). A newer alert replaces the one shown.
class GtkAlert {
  public:
    // window: any widget of the window the alerts belong to.
    explicit GtkAlert(GtkWidget* window);
    ~GtkAlert();
    GtkAlert(const GtkAlert&) = delete;
    GtkAlert& operator=(const GtkAlert&) = delete;

    void show(const std::string& title, const std::string& message, const std::string& cancelButton);
    void close();
    bool isShown() const { return dialog_ != nullptr; }

  private:
    // The dialog's "closed" signal, or its "response" on libadwaita 1.2 (the response is the only one).
    static void onClosed(GtkWidget* dialog, gpointer data);

    GtkWidget* window_;
    // Owned by GTK while shown (a toplevel, or a dialog inside the window); forgotten once closed.
    GtkWidget* dialog_ = nullptr;
};

}  // namespace zelk
