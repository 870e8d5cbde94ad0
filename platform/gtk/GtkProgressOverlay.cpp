#include "platform/gtk/GtkProgressOverlay.h"

namespace zelk {

namespace {

void claimPress(GtkGestureClick* gesture, int, double, double, gpointer) {
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
}

gboolean swallowScroll(GtkEventControllerScroll*, double, double, gpointer) {
    return TRUE;
}

}  // namespace

GtkProgressOverlay::GtkProgressOverlay(GtkWidget* layer, GtkWidget* box, GtkSpinner* spinner)
    : layer_(GTK_WIDGET(g_object_ref(layer))),
      box_(GTK_WIDGET(g_object_ref(box))),
      spinner_(GTK_SPINNER(g_object_ref(spinner))) {
    // Presses of any button and touches end here, claimed, so no widget below and no gesture of the
    // window sees them.
    GtkGesture* click = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), 0);
    g_signal_connect(click, "pressed", G_CALLBACK(claimPress), nullptr);
    gtk_widget_add_controller(layer_, GTK_EVENT_CONTROLLER(click));
    GtkEventController* scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
    g_signal_connect(scroll, "scroll", G_CALLBACK(swallowScroll), nullptr);
    gtk_widget_add_controller(layer_, scroll);
    gtk_widget_set_visible(layer_, FALSE);
    gtk_accessible_update_state(GTK_ACCESSIBLE(layer_), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

GtkProgressOverlay::~GtkProgressOverlay() {
    if (boxTimer_) {
        g_source_remove(boxTimer_);
    }
    g_object_unref(spinner_);
    g_object_unref(box_);
    g_object_unref(layer_);
}

void GtkProgressOverlay::show() {
    if (shown_) {
        return;
    }
    shown_ = true;
    gtk_widget_set_visible(box_, FALSE);
    gtk_widget_set_visible(layer_, TRUE);
    gtk_accessible_update_state(GTK_ACCESSIBLE(layer_), GTK_ACCESSIBLE_STATE_HIDDEN, FALSE, -1);
    boxTimer_ = g_timeout_add(kBoxDelayMilliseconds, &GtkProgressOverlay::onBoxDelay, this);
}

gboolean GtkProgressOverlay::onBoxDelay(gpointer data) {
    auto* self = static_cast<GtkProgressOverlay*>(data);
    self->boxTimer_ = 0;
    gtk_widget_set_visible(self->box_, TRUE);
    gtk_spinner_start(self->spinner_);
    return G_SOURCE_REMOVE;
}

void GtkProgressOverlay::dismiss() {
    if (boxTimer_) {
        g_source_remove(boxTimer_);
        boxTimer_ = 0;
    }
    shown_ = false;
    gtk_spinner_stop(spinner_);
    gtk_widget_set_visible(box_, FALSE);
    gtk_widget_set_visible(layer_, FALSE);
    gtk_accessible_update_state(GTK_ACCESSIBLE(layer_), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

}  // namespace zelk
