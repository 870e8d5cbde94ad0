/*
 * Turns the GTK signals of a search field and its cancel button into calls on the bar's delegate,
 * and keeps an editing state that follows the keyboard focus. The constructor picks the signals by
 * the field's type: an editable one reports activation and focus, a button only clicks. Gaining
 * the focus asks the delegate and starts editing at once, while losing it is judged later in an
 * idle callback, which may end editing. Without a delegate, user actions do nothing and editing
 * does not start.
 */
#include "platform/gtk/GtkSearchBarView.h"

#include <cstdio>

namespace zelk {

GtkSearchBarView::GtkSearchBarView(GtkWidget* bar, GtkWidget* field, GtkLabel* placeholder,
                                   GtkButton* cancelButton)
    : GtkViewBase<SearchBar>(bar),
      field_(std::make_unique<GtkSearchBarTextFieldView>(field)),
      placeholderLabel_(placeholder),
      cancelButton_(cancelButton) {
    viewCore().adoptLayoutSubview(*field_);
    // A button field leaves editable_ null, so text() returns an empty string and setTextQuietly()
    // does nothing for it.
    if (GTK_IS_EDITABLE(field)) {
        editable_ = GTK_EDITABLE(field);
        g_signal_connect(field, "activate", G_CALLBACK(&GtkSearchBarView::onActivate), this);
        // The stop-search signal belongs to GtkSearchEntry; connecting it on another kind of
        // editable would only log a warning.
        if (GTK_IS_SEARCH_ENTRY(field)) {
            g_signal_connect(field, "stop-search", G_CALLBACK(&GtkSearchBarView::onStopSearch), this);
        }
        GtkEventController* focus = gtk_event_controller_focus_new();
        g_signal_connect(focus, "enter", G_CALLBACK(&GtkSearchBarView::onFocusEnter), this);
        g_signal_connect(focus, "leave", G_CALLBACK(&GtkSearchBarView::onFocusLeave), this);
        gtk_widget_add_controller(field, focus);
    } else if (GTK_IS_BUTTON(field)) {
        g_signal_connect(field, "clicked", G_CALLBACK(&GtkSearchBarView::onFieldClicked), this);
    }
    if (cancelButton_) {
        g_signal_connect(cancelButton_, "clicked", G_CALLBACK(&GtkSearchBarView::onCancelClicked), this);
    }
}

GtkSearchBarView::~GtkSearchBarView() {
    // A pending idle callback holds this object as its data and must not run after it is gone.
    if (focusIdle_) {
        g_source_remove(focusIdle_);
    }
    g_signal_handlers_disconnect_by_data(field_->widget(), this);
    if (cancelButton_) {
        g_signal_handlers_disconnect_by_data(cancelButton_, this);
    }
}

std::string GtkSearchBarView::text() const {
    return editable_ ? gtk_editable_get_text(editable_) : "";
}

void GtkSearchBarView::setTextQuietly(const std::string& text) {
    if (!editable_) {
        return;
    }
    // GTK emits "changed" while the text is being set, so the flag is up exactly when listeners
    // ask settingTextQuietly().
    quietly_ = true;
    gtk_editable_set_text(editable_, text.c_str());
    quietly_ = false;
}

void GtkSearchBarView::setPlaceholder(const std::optional<std::string>& placeholder) {
    const char* text = placeholder ? placeholder->c_str() : "";
    if (placeholderLabel_) {
        gtk_label_set_text(placeholderLabel_, text);
    }
    // Not every GtkEditable has this property, and setting a missing one makes GObject warn, so
    // the class is asked first.
    if (editable_ && g_object_class_find_property(G_OBJECT_GET_CLASS(editable_), "placeholder-text")) {
        g_object_set(editable_, "placeholder-text", text, nullptr);
    }
    // The placeholder says what the field is for; without one the field is still a search field.
    gtk_accessible_update_property(GTK_ACCESSIBLE(field_->widget()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   placeholder && !placeholder->empty() ? text : "Search", -1);
}

void GtkSearchBarView::setBackgroundColor(const Color& color) {
    if (!background_) {
        background_ = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
        // Added once; later calls only reload the provider, so the new colour replaces the old.
        // One step above application priority lets it win over style sheets added at that
        // priority.
        gtk_style_context_add_provider(gtk_widget_get_style_context(widget()),
                                       GTK_STYLE_PROVIDER(background_.get()),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    }
    char css[160];
    // Channels run from 0 to 1 and the cast truncates: 0.5 * 255 = 127.5 becomes 127, and 1.0
    // becomes 255. An image from the theme would paint over the colour, hence none.
    std::snprintf(css, sizeof css, "* { background-color: rgba(%d, %d, %d, %.3f); background-image: none; }",
                  static_cast<int>(color.red * 255), static_cast<int>(color.green * 255),
                  static_cast<int>(color.blue * 255), color.alpha);
    gtk_css_provider_load_from_data(background_.get(), css, -1);
}

bool GtkSearchBarView::becomeFirstResponder() {
    GtkWidget* field = field_->widget();
    return gtk_widget_get_visible(field) && gtk_widget_grab_focus(field);
}

void GtkSearchBarView::setCancelButtonVisible(bool visible) {
    if (cancelButton_) {
        gtk_widget_set_visible(GTK_WIDGET(cancelButton_), visible);
    }
}

void GtkSearchBarView::tapField() {
    if (delegate_) {
        // A button field never edits; what the delegate answers only matters for an entry.
        delegate_->searchBarShouldBeginEditing(*this);
    }
}

// Shared by the cancel button, Escape in a search entry and a press on the search display's veil.
// It only reports; leaving the search is up to the delegate.
void GtkSearchBarView::cancel() {
    if (delegate_) {
        delegate_->searchBarCancelButtonClicked(*this);
    }
}

void GtkSearchBarView::onFieldClicked(GtkButton*, gpointer data) {
    static_cast<GtkSearchBarView*>(data)->tapField();
}

void GtkSearchBarView::onCancelClicked(GtkButton*, gpointer data) {
    static_cast<GtkSearchBarView*>(data)->cancel();
}

void GtkSearchBarView::onActivate(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkSearchBarView*>(data);
    if (self->delegate_) {
        self->delegate_->searchBarSearchButtonClicked(*self);
    }
}

void GtkSearchBarView::onStopSearch(GtkWidget*, gpointer data) {
    static_cast<GtkSearchBarView*>(data)->cancel();
}

void GtkSearchBarView::onFocusEnter(GtkEventControllerFocus*, gpointer data) {
    auto* self = static_cast<GtkSearchBarView*>(data);
    if (self->focusIdle_) {
        // The focus only went through another widget of the window and came back.
        g_source_remove(self->focusIdle_);
        self->focusIdle_ = 0;
    }
    // A field that is still editing just got its focus back, so the delegate is neither asked nor
    // told a second time.
    if (self->editing_ || !self->delegate_) {
        return;
    }
    if (!self->delegate_->searchBarShouldBeginEditing(*self)) {
        // The field already has the focus when the delegate refuses, so it is taken away again.
        // editing_ is still false, so the focus leaving reports no end.
        if (GtkRoot* root = gtk_widget_get_root(self->field_->widget()); GTK_IS_WINDOW(root)) {
            gtk_window_set_focus(GTK_WINDOW(root), nullptr);
        }
        return;
    }
    self->editing_ = true;
    self->delegate_->searchBarTextDidBeginEditing(*self);
}

void GtkSearchBarView::onFocusLeave(GtkEventControllerFocus*, gpointer data) {
    auto* self = static_cast<GtkSearchBarView*>(data);
    // Judged once the focus has settled: a window that lost the focus to another program keeps its
    // field editing, as the field gets the focus back with the window.
    if (!self->focusIdle_) {
        self->focusIdle_ = g_idle_add(&GtkSearchBarView::onFocusLeftIdle, self);
    }
}

gboolean GtkSearchBarView::onFocusLeftIdle(gpointer data) {
    auto* self = static_cast<GtkSearchBarView*>(data);
    // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten first; otherwise a later
    // g_source_remove() would name a source that no longer exists.
    self->focusIdle_ = 0;
    GtkWidget* field = self->field_->widget();
    GtkRoot* root = gtk_widget_get_root(field);
    const bool windowActive = GTK_IS_WINDOW(root) && gtk_window_is_active(GTK_WINDOW(root));
    GtkWidget* focus = GTK_IS_WINDOW(root) ? gtk_window_get_focus(GTK_WINDOW(root)) : nullptr;
    // An entry's focus sits on the text widget inside it, so descendants of the field count as the
    // field.
    const bool focusInField = focus && (focus == field || gtk_widget_is_ancestor(focus, field));
    // Switching to another program leaves the window inactive and the field visible, so editing
    // goes on. Focus moving to another widget of the active window ends it, and so does a hidden
    // field, even in an inactive window.
    if (!self->editing_ || focusInField || (!windowActive && gtk_widget_get_visible(field))) {
        return G_SOURCE_REMOVE;
    }
    // Cleared even when the end is not reported, so that the next focus starts a new round of
    // editing.
    self->editing_ = false;
    if (self->reportsEndEditing_ && self->delegate_) {
        self->delegate_->searchBarTextDidEndEditing(*self);
    }
    return G_SOURCE_REMOVE;
}

}  // namespace zelk
