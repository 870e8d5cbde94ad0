#include "platform/gtk/GtkProgressOverlay.h"

#include "platform/glib/CxxCallbacks.h"

namespace zelk {

namespace {

void claimPress(GtkGestureClick* gesture, int, double, double, gpointer) {
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
}

gboolean swallowScroll(GtkEventControllerScroll*, double, double, gpointer) {
    return TRUE;
}

}  // namespace

GtkProgressOverlay::GtkProgressOverlay(GtkWidget* layer, GtkWidget* box, GtkSpinner* spinner,
                                       GtkButton* stopButton)
    : layer_(GObjectPtr<GtkWidget>::retain(layer)),
      box_(GObjectPtr<GtkWidget>::retain(box)),
      spinner_(GObjectPtr<GtkSpinner>::retain(spinner)),
      stopButton_(GObjectPtr<GtkButton>::retain(stopButton)) {
    stopHandler_ = connectSignal<void(GtkButton*)>(stopButton, "clicked", [this](GtkButton*) {
        // Taken first: the stop dismisses the overlay, which clears it.
        if (std::function<void()> stop = std::move(stop_)) {
            stop();
        }
    });
    // Presses of any button and touches end here, claimed, so no widget below and no gesture of the
    // window sees them.
    GtkGesture* click = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), 0);
    g_signal_connect(click, "pressed", G_CALLBACK(claimPress), nullptr);
    gtk_widget_add_controller(layer_.get(), GTK_EVENT_CONTROLLER(click));
    GtkEventController* scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
    g_signal_connect(scroll, "scroll", G_CALLBACK(swallowScroll), nullptr);
    gtk_widget_add_controller(layer_.get(), scroll);
    gtk_widget_set_visible(layer_.get(), FALSE);
    gtk_accessible_update_state(GTK_ACCESSIBLE(layer_.get()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

GtkProgressOverlay::~GtkProgressOverlay() {
    g_signal_handler_disconnect(stopButton_.get(), stopHandler_);
    if (boxTimer_) {
        g_source_remove(boxTimer_);
    }
}

void GtkProgressOverlay::show() {
    if (shown_) {
        return;
    }
    shown_ = true;
    gtk_widget_set_visible(box_.get(), FALSE);
    gtk_widget_set_visible(layer_.get(), TRUE);
    gtk_accessible_update_state(GTK_ACCESSIBLE(layer_.get()), GTK_ACCESSIBLE_STATE_HIDDEN, FALSE, -1);
    boxTimer_ = g_timeout_add(kBoxDelayMilliseconds, &GtkProgressOverlay::onBoxDelay, this);
}

gboolean GtkProgressOverlay::onBoxDelay(gpointer data) {
    auto* self = static_cast<GtkProgressOverlay*>(data);
    self->boxTimer_ = 0;
    gtk_widget_set_visible(self->box_.get(), TRUE);
    gtk_spinner_start(self->spinner_.get());
    return G_SOURCE_REMOVE;
}

void GtkProgressOverlay::showStopButton(std::function<void()> stop) {
    if (!shown_) {
        return;
    }
    stop_ = std::move(stop);
    // The box may still wait for its delay; a Stop control shows it at once.
    if (boxTimer_) {
        g_source_remove(boxTimer_);
        onBoxDelay(this);
    }
    gtk_widget_set_visible(GTK_WIDGET(stopButton_.get()), TRUE);
}

void GtkProgressOverlay::dismiss() {
    stop_ = nullptr;
    gtk_widget_set_visible(GTK_WIDGET(stopButton_.get()), FALSE);
    if (boxTimer_) {
        g_source_remove(boxTimer_);
        boxTimer_ = 0;
    }
    shown_ = false;
    gtk_spinner_stop(spinner_.get());
    gtk_widget_set_visible(box_.get(), FALSE);
    gtk_widget_set_visible(layer_.get(), FALSE);
    gtk_accessible_update_state(GTK_ACCESSIBLE(layer_.get()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

}  // namespace zelk
