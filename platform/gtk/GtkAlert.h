// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace zelk {

// An alert as the desktop shows one: a message dialog over the window, with a title, a message and one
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
    static void onResponse(GtkWidget* dialog, const char* response, gpointer data);

    GtkWidget* window_;
    // Owned by GTK while shown (a toplevel); forgotten when it answers.
    GtkWidget* dialog_ = nullptr;
};

}  // namespace zelk
