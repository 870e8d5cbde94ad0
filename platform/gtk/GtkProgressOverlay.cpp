// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/GtkProgressOverlay.h"

#include "platform/glib/CxxCallbacks.h"

namespace zelk {

namespace {

struct ZelkProgressLayer {
    GtkBox parent;
};

struct ZelkProgressLayerClass {
    GtkBoxClass parentClass;
};

G_DEFINE_TYPE(ZelkProgressLayer, zelk_progress_layer, GTK_TYPE_BOX)

// Set while a layer looks at what lies below it: that look asks the layer again.
bool lookingBelow = false;

// Whether a press on the widget belongs to the desktop: on a title bar's window buttons, or on the bar
// itself (its drag area, a title or a spinner in it) with none of the app's controls in between.
bool belongsToTheDesktop(GtkWidget* widget) {
    bool inControl = false;
    for (GtkWidget* up = widget; up != nullptr; up = gtk_widget_get_parent(up)) {
        if (GTK_IS_WINDOW_CONTROLS(up)) {
            return true;
        }
        if (GTK_IS_WINDOW_HANDLE(up)) {
            return !inControl;
        }
        if (gtk_widget_get_focusable(up) || GTK_IS_BUTTON(up) || GTK_IS_EDITABLE(up)) {
            inControl = true;
        }
    }
    return false;
}

gboolean layerContains(GtkWidget* layer, double x, double y) {
    if (lookingBelow || !GTK_WIDGET_CLASS(zelk_progress_layer_parent_class)->contains(layer, x, y)) {
        return FALSE;
    }
    GtkWidget* parent = gtk_widget_get_parent(layer);
    const graphene_point_t point = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y));
    graphene_point_t inParent;
    if (parent == nullptr || !gtk_widget_compute_point(layer, parent, &point, &inParent)) {
        return TRUE;
    }
    // The pick passes over this layer while the flag is up, so it finds what the pointer would reach
    // without it.
    lookingBelow = true;
    GtkWidget* below = gtk_widget_pick(parent, inParent.x, inParent.y, GTK_PICK_DEFAULT);
    lookingBelow = false;
    return belongsToTheDesktop(below) ? FALSE : TRUE;
}

void zelk_progress_layer_class_init(ZelkProgressLayerClass* klass) {
    GTK_WIDGET_CLASS(klass)->contains = &layerContains;
#if GTK_CHECK_VERSION(4, 14, 0)
    // GTK 4.14 names accessibles as ARIA does, where a generic widget takes no name: as a group the layer
    // keeps its name ("Loading") for screen readers.
    gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(klass), GTK_ACCESSIBLE_ROLE_GROUP);
#endif
}

void zelk_progress_layer_init(ZelkProgressLayer*) {}

void claimPress(GtkGestureClick* gesture, int, double, double, gpointer) {
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
}

gboolean swallowScroll(GtkEventControllerScroll*, double, double, gpointer) {
    return TRUE;
}

}  // namespace

GType GtkProgressOverlay::layerType() {
    return zelk_progress_layer_get_type();
}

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
