#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ActionSheet.h"

namespace zelk {

// The action sheet on a layer of the window's layout: a light veil over the window and a column of
// buttons sliding up from the bottom; the cancel button sits apart at the bottom. A click on a button,
// on the veil (cancel) or Escape (cancel) closes it; the delegate hears of the choice once the sheet has
// slid away. One sheet is shown at a time; showing another closes the first without a choice.
class GtkActionSheet : public ActionSheet, public std::enable_shared_from_this<GtkActionSheet> {
  public:
    // The layout's widgets for the sheet, shared by every sheet, and the sheet being shown.
    struct Layer {
        GtkWidget* layer = nullptr;       // over the whole window, hidden while no sheet is shown
        GtkRevealer* revealer = nullptr;  // slides the buttons in and out
        GtkBox* items = nullptr;          // the buttons other than cancel, in index order
        GtkBox* cancel = nullptr;         // the cancel button
        std::shared_ptr<GtkActionSheet> shown;
    };

    explicit GtkActionSheet(Layer& layer) : layer_(layer) {}

    void setDelegate(ActionSheetDelegate* delegate) override { delegate_ = delegate; }
    int addButtonWithTitle(const std::string& title) override;
    void setCancelButtonIndex(int index) override { cancelButtonIndex_ = index; }
    int cancelButtonIndex() const override { return cancelButtonIndex_; }
    void showFromRectInView(const Rect& rect, View& view, bool animated) override;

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
    ActionSheetDelegate* delegate_ = nullptr;
    std::vector<std::string> titles_;
    int cancelButtonIndex_ = -1;
    int chosen_ = -1;
    bool closing_ = false;
    gulong revealedHandler_ = 0;
};

}  // namespace zelk
