#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/SearchBar.h"
#include "platform/glib/GObjectPtr.h"
#include "platform/gtk/GtkViewBase.h"

namespace zelk {

// The text field of a search bar: an editable entry, or (in the decorative bar) a button that looks like
// one and only opens search mode.
using GtkSearchBarTextFieldView = GtkViewBase<SearchBarTextField>;

// A SearchBar on a box of the layout holding its field and, for the editable bar, a cancel button shown
// while its search display is active. The field keeps reporting to the bar's delegate after the screen
// moved it out of the bar.
class GtkSearchBarView : public GtkViewBase<SearchBar> {
  public:
    // field: a GtkEditable (GtkSearchEntry) or a GtkButton; placeholder: the label showing the
    // placeholder of a button field (nullptr for an entry); cancelButton may be nullptr.
    GtkSearchBarView(GtkWidget* bar, GtkWidget* field, GtkLabel* placeholder, GtkButton* cancelButton);
    ~GtkSearchBarView() override;
    GtkSearchBarView(const GtkSearchBarView&) = delete;
    GtkSearchBarView& operator=(const GtkSearchBarView&) = delete;

    void setDelegate(SearchBarDelegate* delegate) override { delegate_ = delegate; }
    std::string text() const override;
    void setPlaceholder(const std::optional<std::string>& placeholder) override;
    void setBackgroundColor(const Color& color) override;
    // GTK's boxes size the bar to its content already.
    void sizeToFit() override {}
    bool becomeFirstResponder() override;

    GtkEditable* editable() const { return editable_; }
    GtkSearchBarTextFieldView& textField() { return *field_; }
    // Replaces the typed text without reporting it as typing.
    void setTextQuietly(const std::string& text);
    bool settingTextQuietly() const { return quietly_; }
    // Editing ends (focus leaves the field) are reported only while this is on: the search display turns it
    // off once it is no longer active, so the focus leaving the hidden bar reports nothing.
    void setReportsEndEditing(bool reports) { reportsEndEditing_ = reports; }
    void setCancelButtonVisible(bool visible);

    // What the user did, reported to the delegate: a tap into the field, the cancel control.
    void tapField();
    void cancel();

  private:
    static void onFieldClicked(GtkButton* button, gpointer data);
    static void onCancelClicked(GtkButton* button, gpointer data);
    static void onActivate(GtkWidget* entry, gpointer data);
    static void onStopSearch(GtkWidget* entry, gpointer data);
    static void onFocusEnter(GtkEventControllerFocus* controller, gpointer data);
    static void onFocusLeave(GtkEventControllerFocus* controller, gpointer data);
    static gboolean onFocusLeftIdle(gpointer data);

    SearchBarDelegate* delegate_ = nullptr;
    std::unique_ptr<GtkSearchBarTextFieldView> field_;
    GtkEditable* editable_ = nullptr;
    GtkLabel* placeholderLabel_;
    GtkButton* cancelButton_;
    GObjectPtr<GtkCssProvider> background_;
    bool quietly_ = false;
    bool reportsEndEditing_ = true;
    bool editing_ = false;
    guint focusIdle_ = 0;
};

}  // namespace zelk
