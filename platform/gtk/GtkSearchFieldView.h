// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/SearchFieldView.h"
#include "platform/glib/GObjectPtr.h"

#include "platform/gtk/GtkCoveredFocus.h"
namespace zelk {

// The search area on the layout's widgets. The decorative field is a button that looks like a field; in
// search mode the widgets of the decorative area are hidden and the editable bar (a search entry and a
// Cancel button) and the veil over the page are shown. The GTK signals are forwarded to the delegate as
// they come; what they mean is decided there.
class GtkSearchFieldView : public SearchFieldView {
  public:
    struct Widgets {
        GtkButton* decorativeField = nullptr;
        GtkLabel* decorativePlaceholder = nullptr;
        // Hidden in search mode: the decorative field's row (with the logo button), the background.
        std::vector<GtkWidget*> decorativeArea;
        // Shown in search mode: the editable bar holding the entry and the Cancel button.
        GtkWidget* searchBar = nullptr;
        GtkSearchEntry* entry = nullptr;
        GtkButton* cancelButton = nullptr;
        // Over the page in search mode; a tap on it cancels.
        GtkWidget* dim = nullptr;
    };

    explicit GtkSearchFieldView(const Widgets& widgets);
    ~GtkSearchFieldView() override;
    GtkSearchFieldView(const GtkSearchFieldView&) = delete;
    GtkSearchFieldView& operator=(const GtkSearchFieldView&) = delete;

    void setDelegate(SearchFieldDelegate* delegate) override { delegate_ = delegate; }
    void setPlaceholder(const std::optional<std::string>& placeholder) override;
    void setSearchModeShown(bool shown) override;
    void focusEditableField() override;
    std::string text() const override;
    SearchFieldFocus focus() const override;

    bool isSearchModeShown() const { return shown_; }
    // What the keyboard shortcuts do: as a tap on the decorative field, as the Cancel button.
    void tapDecorativeField();
    void cancel();

  private:
    static void onDecorativeClicked(GtkButton* button, gpointer data);
    static void onCancelClicked(GtkButton* button, gpointer data);
    static void onChanged(GtkEditable* editable, gpointer data);
    static void onActivate(GtkSearchEntry* entry, gpointer data);
    static void onStopSearch(GtkSearchEntry* entry, gpointer data);
    static void onFocusEnter(GtkEventControllerFocus* controller, gpointer data);
    static void onFocusLeave(GtkEventControllerFocus* controller, gpointer data);
    static gboolean onKeyPressed(GtkEventControllerKey* controller, guint keyval, guint keycode,
                                 GdkModifierType state, gpointer data);
    static void onDimPressed(GtkGestureClick* gesture, int presses, double x, double y, gpointer data);

    SearchFieldDelegate* delegate_ = nullptr;
    GObjectPtr<GtkButton> decorativeField_;
    GObjectPtr<GtkLabel> decorativePlaceholder_;
    std::vector<GObjectPtr<GtkWidget>> decorativeArea_;
    GObjectPtr<GtkWidget> searchBar_;
    GObjectPtr<GtkSearchEntry> entry_;
    GObjectPtr<GtkButton> cancelButton_;
    GObjectPtr<GtkWidget> dim_;
    GtkCoveredFocus coveredFocus_;
    // Owned by the widgets they were added to.
    GtkEventController* focusController_ = nullptr;
    GtkEventController* keyController_ = nullptr;
    GtkEventController* dimClick_ = nullptr;
    bool shown_ = false;
};

}  // namespace zelk
