#pragma once

#include <gtk/gtk.h>

#include <string>

#include "platform/glib/GObjectPtr.h"

namespace zelk {

// An alert on a layer of the window's layout: a dimmed window with a box holding a title, a message and
// one button that closes it. A newer alert replaces the one shown.
class GtkAlert {
  public:
    GtkAlert(GtkWidget* layer, GtkLabel* title, GtkLabel* message, GtkButton* button);
    ~GtkAlert();
    GtkAlert(const GtkAlert&) = delete;
    GtkAlert& operator=(const GtkAlert&) = delete;

    void show(const std::string& title, const std::string& message, const std::string& cancelButton);
    void close();
    bool isShown() const { return gtk_widget_get_visible(layer_.get()); }

  private:
    static void onButtonClicked(GtkButton* button, gpointer data);

    GObjectPtr<GtkWidget> layer_;
    GObjectPtr<GtkLabel> title_;
    GObjectPtr<GtkLabel> message_;
    GObjectPtr<GtkButton> button_;
};

}  // namespace zelk
