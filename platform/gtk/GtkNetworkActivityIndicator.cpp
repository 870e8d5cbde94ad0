#include "platform/gtk/GtkNetworkActivityIndicator.h"

namespace zelk {

GtkNetworkActivityIndicator::GtkNetworkActivityIndicator(GtkSpinner* spinner, NetworkActivity& activity)
    : spinner_(GTK_SPINNER(g_object_ref(spinner))),
      activity_(activity),
      observer_(activity.addNetworkActivityObserver([this](bool visible) { update(visible); })) {
    update(activity.networkActivityIndicatorVisible());
}

GtkNetworkActivityIndicator::~GtkNetworkActivityIndicator() {
    activity_.removeNetworkActivityObserver(observer_);
    g_object_unref(spinner_);
}

void GtkNetworkActivityIndicator::update(bool visible) {
    gtk_widget_set_visible(GTK_WIDGET(spinner_), visible);
    gtk_spinner_set_spinning(spinner_, visible);
}

}  // namespace zelk
