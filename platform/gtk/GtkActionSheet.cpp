// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/GtkActionSheet.h"

namespace zelk {

namespace {

// Fills the layer's two boxes with buttons, slides them in with the revealer and passes the chosen
// index to a callback once they have slid out. A button, a press on the veil or cancelShown()
// leads to choose(), which starts the closing slide; onRevealed finishes the work when the
// revealer reports its child hidden. Sheets share one Layer, whose shown pointer tells which sheet
// is in charge and keeps it alive meanwhile. closing_ tells the slide after a choice from the
// revealer's other changes.
constexpr const char* kIndexKey = "zelk-sheet-index";

void removeChildren(GtkBox* box) {
    while (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(box))) {
        gtk_box_remove(box, child);
    }
}

void onVeilPressed(GtkGestureClick* gesture, int, double x, double y, gpointer data) {
    auto* layer = static_cast<GtkActionSheet::Layer*>(data);
    // Only presses beside the buttons: the column itself handles its own.
    GtkWidget* veil = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
    // Picking gives the topmost widget at the point, which is the veil itself only where no other
    // widget lies over it.
    GtkWidget* picked = gtk_widget_pick(veil, x, y, GTK_PICK_DEFAULT);
    if (picked == veil && layer->shown) {
        gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
        GtkActionSheet::cancelShown(*layer);
    }
}

}  // namespace

// The gesture keeps the address of layer, so the Layer must stay where it is for as long as its
// widget can receive presses.
void GtkActionSheet::connectLayer(Layer& layer) {
    GtkGesture* click = gtk_gesture_click_new();
    g_signal_connect(click, "pressed", G_CALLBACK(onVeilPressed), &layer);
    gtk_widget_add_controller(layer.layer, GTK_EVENT_CONTROLLER(click));
    gtk_widget_set_visible(layer.layer, FALSE);
}

// A sheet already sliding away gives false, and its first choice stands.
bool GtkActionSheet::cancelShown(Layer& layer) {
    if (!layer.shown || layer.shown->closing_) {
        return false;
    }
    layer.shown->choose(layer.shown->cancelButtonIndex_);
    return true;
}

void GtkActionSheet::clearButtons() {
    removeChildren(layer_.items);
    removeChildren(layer_.cancel);
}

void GtkActionSheet::show(bool animated) {
    if (layer_.shown && layer_.shown.get() != this) {
        // The earlier sheet goes without a choice.
        std::shared_ptr<GtkActionSheet> earlier = std::move(layer_.shown);
        // Without its handler the earlier sheet hears nothing of the revealer again, so its
        // callback does not run. Its buttons still point at it, and clearButtons() below removes
        // them.
        g_signal_handler_disconnect(layer_.revealer, earlier->revealedHandler_);
        earlier->revealedHandler_ = 0;
    }
    clearButtons();
    GtkWidget* first = nullptr;
    for (int index = 0; index < static_cast<int>(titles_.size()); ++index) {
        const char* title = titles_[static_cast<std::size_t>(index)].c_str();
        // Any label fits the sheet's width: two lines at most, then an ellipsis; the whole text is in the
        // tooltip and the button's name.
        GtkWidget* label = gtk_label_new(title);
        gtk_label_set_wrap(GTK_LABEL(label), TRUE);
        gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
        gtk_label_set_lines(GTK_LABEL(label), 2);
        gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
        gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
        gtk_label_set_max_width_chars(GTK_LABEL(label), 30);
        GtkWidget* button = gtk_button_new();
        gtk_button_set_child(GTK_BUTTON(button), label);
        gtk_widget_set_tooltip_text(button, title);
        gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, title, -1);
        gtk_widget_add_css_class(button, index == cancelButtonIndex_ ? "sheet-cancel" : "sheet-button");
        // The index is stored in the pointer value itself, so there is nothing to allocate or
        // free; onButtonClicked converts it back.
        g_object_set_data(G_OBJECT(button), kIndexKey, GINT_TO_POINTER(index));
        g_signal_connect(button, "clicked", G_CALLBACK(&GtkActionSheet::onButtonClicked), this);
        // With the titles Call, Mail, Cancel and cancel index 2, buttons 0 and 1 go to items and 2
        // to cancel. A cancel index of -1 matches no button and leaves the cancel box empty.
        gtk_box_append(index == cancelButtonIndex_ ? layer_.cancel : layer_.items, button);
        // The first button in index order takes the focus at the end, even if it is the cancel
        // button.
        if (!first) {
            first = button;
        }
    }
    gtk_widget_set_visible(GTK_WIDGET(layer_.items),
                           gtk_widget_get_first_child(GTK_WIDGET(layer_.items)) != nullptr);
    gtk_widget_set_visible(GTK_WIDGET(layer_.cancel),
                           gtk_widget_get_first_child(GTK_WIDGET(layer_.cancel)) != nullptr);
    layer_.shown = shared_from_this();
    // Reset before the revealer is touched: while closing_ is false, onRevealed ignores whatever
    // the revealer notifies during the opening.
    closing_ = false;
    chosenIndex_ = -1;
    revealedHandler_ = g_signal_connect(layer_.revealer, "notify::child-revealed",
                                        G_CALLBACK(&GtkActionSheet::onRevealed), this);
    gtk_revealer_set_transition_duration(layer_.revealer, animated ? 250 : 0);
    gtk_revealer_set_reveal_child(layer_.revealer, FALSE);
    gtk_widget_set_visible(layer_.layer, TRUE);
    layer_.coveredFocus.cover(layer_.layer);
    gtk_revealer_set_reveal_child(layer_.revealer, TRUE);
    if (first) {
        gtk_widget_grab_focus(first);
    }
}

void GtkActionSheet::onButtonClicked(GtkButton* button, gpointer data) {
    auto* self = static_cast<GtkActionSheet*>(data);
    self->choose(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), kIndexKey)));
}

void GtkActionSheet::choose(int index) {
    // Drops a second click during the closing slide, and any choice for a sheet that another has
    // replaced.
    if (closing_ || layer_.shown.get() != this) {
        return;
    }
    // The sheet may be let go of while it closes; it lives until this call is over.
    std::shared_ptr<GtkActionSheet> keep = shared_from_this();
    closing_ = true;
    chosenIndex_ = index;
    gtk_revealer_set_reveal_child(layer_.revealer, FALSE);
    // If the child already counts as hidden, no further notification may come, so the closing is
    // finished here. Where the signal has already done so, as it can with a duration of 0,
    // layer_.shown no longer holds this sheet and the call returns at once, so chosen_ runs only
    // once.
    if (!gtk_revealer_get_child_revealed(layer_.revealer)) {
        onRevealed(G_OBJECT(layer_.revealer), nullptr, this);
    }
}

void GtkActionSheet::onRevealed(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkActionSheet*>(data);
    // Lets through only the end of a closing slide of the sheet in charge.
    if (!self->closing_ || self->layer_.shown.get() != self ||
        gtk_revealer_get_child_revealed(self->layer_.revealer)) {
        return;
    }
    // The revealer outlives the sheet, so the handler with its bare pointer must go before the
    // sheet can.
    if (self->revealedHandler_) {
        g_signal_handler_disconnect(self->layer_.revealer, self->revealedHandler_);
        self->revealedHandler_ = 0;
    }
    gtk_widget_set_visible(self->layer_.layer, FALSE);
    self->layer_.coveredFocus.uncover();
    self->clearButtons();
    // The layer lets go of the sheet only after the delegate has run: it may still need it.
    std::shared_ptr<GtkActionSheet> keep = std::move(self->layer_.shown);
    // By now the boxes are empty and layer_.shown is null, so the callback can show another sheet
    // on the same layer.
    if (self->chosen_) {
        self->chosen_(self->chosenIndex_);
    }
}

}  // namespace zelk
