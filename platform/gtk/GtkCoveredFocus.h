// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "platform/glib/GObjectPtr.h"

namespace zelk {

// Keeps what lies under one of the window's overlay layers out of the keyboard focus chain while the layer is
// up: the overlay's main child and the layers below this one stay mapped, so Tab would wander into them (and
// into a web page there, which keeps Tab for itself). Gives the focus back to where it was when the layer
// goes.
class GtkCoveredFocus {
  public:
    GtkCoveredFocus() = default;
    GtkCoveredFocus(const GtkCoveredFocus&) = delete;
    GtkCoveredFocus& operator=(const GtkCoveredFocus&) = delete;

    // layer: a child of a GtkOverlay (its main child or one of its overlays).
    void cover(GtkWidget* layer);
    void uncover();

  private:
    // What this layer keeps out of the focus chain.
    std::vector<GObjectPtr<GtkWidget>> covered_;
    GObjectPtr<GtkWidget> focusBefore_;
    GObjectPtr<GtkWidget> overlay_;
};

}  // namespace zelk
