// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/GtkSearchFieldView.h"

#include "platform/Translation.h"

namespace zelk {

// Takes its own reference to every widget, so the pointers stay valid until the destructor has
// disconnected from them, even if the layout is released earlier. Each widget must be present, as
// none is checked for null.
GtkSearchFieldView::GtkSearchFieldView(const Widgets& widgets)
    : decorativeField_(GObjectPtr<GtkButton>::retain(widgets.decorativeField)),
      decorativePlaceholder_(GObjectPtr<GtkLabel>::retain(widgets.decorativePlaceholder)),
      searchBar_(GObjectPtr<GtkWidget>::retain(widgets.searchBar)),
      entry_(GObjectPtr<GtkSearchEntry>::retain(widgets.entry)),
      cancelButton_(GObjectPtr<GtkButton>::retain(widgets.cancelButton)),
      dim_(GObjectPtr<GtkWidget>::retain(widgets.dim)) {
    for (GtkWidget* widget : widgets.decorativeArea) {
        decorativeArea_.push_back(GObjectPtr<GtkWidget>::retain(widget));
    }
    // Every handler gets this object as a plain pointer that GTK does not own. The view must
    // therefore stay at one address, and the destructor must take back each connection made here.
    g_signal_connect(decorativeField_.get(), "clicked", G_CALLBACK(&GtkSearchFieldView::onDecorativeClicked),
                     this);
    g_signal_connect(cancelButton_.get(), "clicked", G_CALLBACK(&GtkSearchFieldView::onCancelClicked), this);
    g_signal_connect(entry_.get(), "changed", G_CALLBACK(&GtkSearchFieldView::onChanged), this);
    g_signal_connect(entry_.get(), "activate", G_CALLBACK(&GtkSearchFieldView::onActivate), this);
    g_signal_connect(entry_.get(), "stop-search", G_CALLBACK(&GtkSearchFieldView::onStopSearch), this);

    focusController_ = gtk_event_controller_focus_new();
    // GTK puts the keyboard focus on the text widget inside a search entry, not on the entry
    // itself. The controller on the entry reports focus entering or leaving anything inside it, so
    // that inner widget is covered too.
    g_signal_connect(focusController_, "enter", G_CALLBACK(&GtkSearchFieldView::onFocusEnter), this);
    g_signal_connect(focusController_, "leave", G_CALLBACK(&GtkSearchFieldView::onFocusLeave), this);
    gtk_widget_add_controller(GTK_WIDGET(entry_.get()), focusController_);

    // Before the entry's text sees them: Up and Down walk the suggestions while the text keeps the focus.
    keyController_ = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keyController_, GTK_PHASE_CAPTURE);
    g_signal_connect(keyController_, "key-pressed", G_CALLBACK(&GtkSearchFieldView::onKeyPressed), this);
    gtk_widget_add_controller(GTK_WIDGET(entry_.get()), keyController_);

    dimClick_ = GTK_EVENT_CONTROLLER(gtk_gesture_click_new());
    g_signal_connect(dimClick_, "pressed", G_CALLBACK(&GtkSearchFieldView::onDimPressed), this);
    gtk_widget_add_controller(dim_.get(), dimClick_);

    // Pretends that search mode is on, so that the next call does not return early as unchanged.
    // It then puts every widget into the browsing state whatever the layout says, and reaches
    // uncover() with no cover() before it.
    shown_ = true;
    setSearchModeShown(false);
}

GtkSearchFieldView::~GtkSearchFieldView() {
    // The widgets can outlive this view through other references, and a signal arriving later
    // would call into a destroyed object. Matching on the data pointer removes all handlers of one
    // widget at once, for example the three on the entry.
    for (gpointer instance :
         {static_cast<gpointer>(decorativeField_.get()), static_cast<gpointer>(cancelButton_.get()),
          static_cast<gpointer>(entry_.get()), static_cast<gpointer>(dim_.get())}) {
        g_signal_handlers_disconnect_by_data(instance, this);
    }
    // The controllers go with their handlers.
    gtk_widget_remove_controller(GTK_WIDGET(entry_.get()), focusController_);
    gtk_widget_remove_controller(GTK_WIDGET(entry_.get()), keyController_);
    // The member references are released only after this body ends, so the entry and the dim still
    // exist while their controllers are removed.
    gtk_widget_remove_controller(dim_.get(), dimClick_);
}

// An absent placeholder and an empty one look the same: both show no text, and both give the
// accessible name "Search" in the user's language. With "Find a product", that text is both the
// placeholder and the name.
void GtkSearchFieldView::setPlaceholder(const std::optional<std::string>& placeholder) {
    const char* text = placeholder ? placeholder->c_str() : "";
    gtk_label_set_text(decorativePlaceholder_.get(), text);
    g_object_set(entry_.get(), "placeholder-text", text, nullptr);
    // The placeholder says what the field is for; without one the field is still a search field.
    const char* name = placeholder && !placeholder->empty() ? text : _("Search");
    gtk_accessible_update_property(GTK_ACCESSIBLE(decorativeField_.get()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   name, -1);
    gtk_accessible_update_property(GTK_ACCESSIBLE(entry_.get()), GTK_ACCESSIBLE_PROPERTY_LABEL, name, -1);
}

void GtkSearchFieldView::setSearchModeShown(bool shown) {
    // Repeated calls with the same state do nothing, so after construction cover() and uncover()
    // strictly alternate.
    if (shown == shown_) {
        return;
    }
    shown_ = shown;
    for (const GObjectPtr<GtkWidget>& widget : decorativeArea_) {
        gtk_widget_set_visible(widget.get(), !shown);
    }
    gtk_widget_set_visible(searchBar_.get(), shown);
    gtk_widget_set_visible(GTK_WIDGET(cancelButton_.get()), shown);
    gtk_widget_set_visible(dim_.get(), shown);
    // The page stays mapped under the dim and the suggestions: Tab would go on into it.
    if (shown) {
        coveredFocus_.cover(dim_.get());
    } else {
        coveredFocus_.uncover();
    }
}

void GtkSearchFieldView::focusEditableField() {
    gtk_widget_grab_focus(GTK_WIDGET(entry_.get()));
}

// Returns a copy, which stays valid when the entry is edited afterwards.
std::string GtkSearchFieldView::text() const {
    return gtk_editable_get_text(GTK_EDITABLE(entry_.get()));
}

// An entry that is not in a window yet, or no longer, counts as ElsewhereInWindow, since there is
// no window whose activity could be asked.
SearchFieldFocus GtkSearchFieldView::focus() const {
    GtkWidget* entry = GTK_WIDGET(entry_.get());
    GtkRoot* root = gtk_widget_get_root(entry);
    if (!GTK_IS_WINDOW(root)) {
        return SearchFieldFocus::ElsewhereInWindow;
    }
    // This comes before looking at the focus widget, because a GTK window remembers its focus
    // widget while it is inactive. Without this test the field would be reported as focused while
    // the user works in another window.
    if (!gtk_window_is_active(GTK_WINDOW(root))) {
        return SearchFieldFocus::OutsideWindow;
    }
    // The focus is normally on the text widget inside the entry, which the ancestor test finds.
    // That test is false for a widget and itself, hence the separate comparison with the entry.
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(root));
    return focus && (focus == entry || gtk_widget_is_ancestor(focus, entry))
               ? SearchFieldFocus::InField
               : SearchFieldFocus::ElsewhereInWindow;
}

void GtkSearchFieldView::tapDecorativeField() {
    if (delegate_) {
        delegate_->decorativeFieldWasTapped();
    }
}

// The Cancel button, the entry's stop-search signal and a press on the dim all end here. Nothing
// is hidden or cleared at this point: the view stays in search mode until
// setSearchModeShown(false) is called.
void GtkSearchFieldView::cancel() {
    if (delegate_) {
        delegate_->cancelWasPressed();
    }
}

void GtkSearchFieldView::onDecorativeClicked(GtkButton*, gpointer data) {
    static_cast<GtkSearchFieldView*>(data)->tapDecorativeField();
}

void GtkSearchFieldView::onCancelClicked(GtkButton*, gpointer data) {
    static_cast<GtkSearchFieldView*>(data)->cancel();
}

// Listens to "changed" and not to the entry's "search-changed", which GTK delays: the delegate
// hears of each edit at once, including edits made by the program.
void GtkSearchFieldView::onChanged(GtkEditable* editable, gpointer data) {
    auto* self = static_cast<GtkSearchFieldView*>(data);
    if (self->delegate_) {
        self->delegate_->searchTextDidChange(gtk_editable_get_text(editable));
    }
}

void GtkSearchFieldView::onActivate(GtkSearchEntry*, gpointer data) {
    auto* self = static_cast<GtkSearchFieldView*>(data);
    if (self->delegate_) {
        self->delegate_->searchKeyWasPressed();
    }
}

// The search entry emits this signal when Escape is pressed.
void GtkSearchFieldView::onStopSearch(GtkSearchEntry*, gpointer data) {
    static_cast<GtkSearchFieldView*>(data)->cancel();
}

void GtkSearchFieldView::onFocusEnter(GtkEventControllerFocus*, gpointer data) {
    auto* self = static_cast<GtkSearchFieldView*>(data);
    if (self->delegate_) {
        self->delegate_->fieldFocusDidEnter();
    }
}

void GtkSearchFieldView::onFocusLeave(GtkEventControllerFocus*, gpointer data) {
    auto* self = static_cast<GtkSearchFieldView*>(data);
    if (self->delegate_) {
        self->delegate_->fieldFocusDidLeave();
    }
}

// Returning TRUE ends the key event here, and FALSE lets it travel on to the entry's text. Caps
// Lock and Num Lock are not in the mask, so the arrows still work with either of them on, whereas
// Shift+Up passes through untouched.
gboolean GtkSearchFieldView::onKeyPressed(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state,
                                          gpointer data) {
    auto* self = static_cast<GtkSearchFieldView*>(data);
    const bool plain = (state & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SHIFT_MASK | GDK_SUPER_MASK)) == 0;
    if (!plain || !self->delegate_) {
        return FALSE;
    }
    // Down asks for a step of +1 and Up for -1, from the main keys and the keypad alike. If the
    // delegate refuses the step, the key keeps its usual effect.
    if (keyval == GDK_KEY_Down || keyval == GDK_KEY_KP_Down) {
        return self->delegate_->selectionStepWasRequested(+1) ? TRUE : FALSE;
    }
    if (keyval == GDK_KEY_Up || keyval == GDK_KEY_KP_Up) {
        return self->delegate_->selectionStepWasRequested(-1) ? TRUE : FALSE;
    }
    return FALSE;
}

void GtkSearchFieldView::onDimPressed(GtkGestureClick* gesture, int, double, double, gpointer data) {
    // Claiming the press keeps other gestures along the same event path from acting on it as well.
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
    static_cast<GtkSearchFieldView*>(data)->cancel();
}

}  // namespace zelk
