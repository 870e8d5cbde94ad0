// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/GtkWindowWidth.h"

namespace zelk {

GtkWindowWidth::GtkWindowWidth(GtkWidget* widget, std::function<void(int width)> changed)
    : widget_(GObjectPtr<GtkWidget>::retain(widget)), changed_(std::move(changed)) {
    g_signal_connect(widget, "realize", G_CALLBACK(&GtkWindowWidth::onRealize), this);
    g_signal_connect(widget, "unrealize", G_CALLBACK(&GtkWindowWidth::onUnrealize), this);
    if (gtk_widget_get_realized(widget)) {
        watchWindow();
    }
}

GtkWindowWidth::~GtkWindowWidth() {
    stopWatching();
    g_signal_handlers_disconnect_by_data(widget_.get(), this);
}

void GtkWindowWidth::onRealize(GtkWidget*, gpointer data) {
    static_cast<GtkWindowWidth*>(data)->watchWindow();
}

void GtkWindowWidth::onUnrealize(GtkWidget*, gpointer data) {
    static_cast<GtkWindowWidth*>(data)->stopWatching();
}

void GtkWindowWidth::watchWindow() {
    stopWatching();
    GtkNative* native = gtk_widget_get_native(widget_.get());
    GdkSurface* surface = native != nullptr ? gtk_native_get_surface(native) : nullptr;
    if (surface == nullptr) {
        return;
    }
    surface_ = GObjectPtr<GdkSurface>::retain(surface);
    g_signal_connect(surface, "layout", G_CALLBACK(&GtkWindowWidth::onWindowLayout), this);
    changed_(gdk_surface_get_width(surface));
}

void GtkWindowWidth::stopWatching() {
    if (surface_) {
        g_signal_handlers_disconnect_by_data(surface_.get(), this);
        surface_.reset();
    }
}

void GtkWindowWidth::onWindowLayout(GdkSurface*, int width, int, gpointer data) {
    static_cast<GtkWindowWidth*>(data)->changed_(width);
}

}  // namespace zelk
