// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/glib/GObjectPtr.h"

namespace zelk {

// The window's screens as pages of libadwaita's navigation view, where the running libadwaita has one
// (1.4 and later): each page lies on a toolbar view with its header bar above and its bottom bar below, and
// the view gives it the back button titled with the page before it, Escape, Alt+Left, the mouse's back
// button and the swipe back. Elsewhere (libadwaita 1.2) nothing of this exists and the screens are laid
// over each other by GtkScreenHost and GtkNavigationContainer on their own.
//
// A page's layout is a vertical box: its first child a header bar, its last child (when it has the style
// class "button-bar") the bar at the bottom, and one child between them, the page's content. The first
// page keeps its box (see the constructor).
class GtkNavigationPages {
  public:
    // Whether this libadwaita has navigation pages.
    static bool available();

    // root: the first page's layout; it is moved into the view. Only where available().
    GtkNavigationPages(GtkWidget* root, const char* title);
    ~GtkNavigationPages();
    GtkNavigationPages(const GtkNavigationPages&) = delete;
    GtkNavigationPages& operator=(const GtkNavigationPages&) = delete;

    // The navigation view, to be put where the root layout was.
    GtkWidget* widget() const { return view_.get(); }

    // Shows layout as a new page over the others, titled with title's text as it changes, and moves the
    // keyboard focus into it. poppedByUser runs when the user leaves the page (back button, Escape, swipe),
    // not when pop() takes it away. owner lives as long as the page: a popped page is still drawn while it
    // slides away, after its screen has let go of it.
    void push(GtkWidget* layout, GtkLabel* title, std::function<void()> poppedByUser,
              std::shared_ptr<void> owner = nullptr);
    // Takes the page of layout away, with the pages over it; nothing when it is not shown.
    void pop(GtkWidget* layout);
    // Whether layout's page is on the view.
    bool holds(GtkWidget* layout) const;

  private:
    struct Pushed {
        GObjectPtr<GtkWidget> page;
        GObjectPtr<GtkWidget> layout;
        std::function<void()> poppedByUser;
    };
    static void onPopped(GtkWidget* view, GtkWidget* page, gpointer data);
    static void focusTop(GtkWidget* layout);

    GObjectPtr<GtkWidget> view_;
    std::vector<Pushed> pushed_;
    gulong poppedHandler_ = 0;
    // Set while pop() takes pages away, so that their popped signals are not taken for the user's.
    bool popping_ = false;
};

}  // namespace zelk
