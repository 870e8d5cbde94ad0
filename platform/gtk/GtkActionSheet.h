// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include <functional>

#include "platform/gtk/GtkCoveredFocus.h"

namespace zelk {

// The action sheet on a layer of the window's layout: a light veil over the window and a column of
// buttons sliding up from the bottom; the cancel button sits apart at the bottom. A click on a button,
// on the veil (cancel) or Escape (cancel) closes it; the delegate hears of the choice once the sheet has
// slid away. One sheet is shown at a time; showing another closes the first without a choice.
class GtkActionSheet : public std::enable_shared_from_this<GtkActionSheet> {
  public:
    // The layout's widgets for the sheet, shared by every sheet, and the sheet being shown.
    struct Layer {
        GtkWidget* layer = nullptr;       // over the whole window, hidden while no sheet is shown
        GtkRevealer* revealer = nullptr;  // slides the buttons in and out
        GtkBox* items = nullptr;          // the buttons other than cancel, in index order
        GtkBox* cancel = nullptr;         // the cancel button
        std::shared_ptr<GtkActionSheet> shown;
        // Tab stays in the sheet while it is up.
        GtkCoveredFocus coveredFocus;
    };

    using Choice = std::function<void(int index)>;

    // The buttons in index order; the one at cancelIndex sits apart. chosen hears of the choice.
    GtkActionSheet(Layer& layer, std::vector<std::string> titles, int cancelIndex, Choice chosen)
        : layer_(layer),
          titles_(std::move(titles)),
          cancelButtonIndex_(cancelIndex),
          chosen_(std::move(chosen)) {}

    void show(bool animated);
    bool isShown() const { return layer_.shown.get() == this; }

    // Closes the sheet with this choice (the cancel index for the veil and Escape).
    void choose(int index);
    // Connects the veil's click to the sheet being shown; once per layer.
    static void connectLayer(Layer& layer);
    // Escape: true when a sheet was shown and is now closing.
    static bool cancelShown(Layer& layer);

  private:
    static void onButtonClicked(GtkButton* button, gpointer data);
    static void onRevealed(GObject* revealer, GParamSpec*, gpointer data);
    void clearButtons();

    Layer& layer_;
    std::vector<std::string> titles_;
    int cancelButtonIndex_ = -1;
    Choice chosen_;
    int chosenIndex_ = -1;
    bool closing_ = false;
    gulong revealedHandler_ = 0;
};

}  // namespace zelk
