// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/GtkNetworkActivityIndicator.h"

namespace zelk {

// Mirrors the activity's visible flag onto the spinner, once at construction and then through an
// observer.
GtkNetworkActivityIndicator::GtkNetworkActivityIndicator(GtkSpinner* spinner, NetworkActivity& activity)
    : spinner_(GObjectPtr<GtkSpinner>::retain(spinner)),
      activity_(activity),
      observer_(activity.addNetworkActivityObserver([this](bool visible) { update(visible); })) {
    // Takes the present state, without waiting for the observer's first call.
    update(activity.networkActivityIndicatorVisible());
}

GtkNetworkActivityIndicator::~GtkNetworkActivityIndicator() {
    // The observer captures this, so it must go first; activity_ must outlive the indicator.
    activity_.removeNetworkActivityObserver(observer_);
}

void GtkNetworkActivityIndicator::update(bool visible) {
    gtk_widget_set_visible(GTK_WIDGET(spinner_.get()), visible);
    gtk_spinner_set_spinning(spinner_.get(), visible);
}

}  // namespace zelk
