// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DarkStyle.h"

#include <adwaita.h>

namespace zelk {

namespace {

// Keeps one CSS provider in step with libadwaita's dark flag: the constructor loads it and applies
// the current state, the notify::dark handler applies later changes, and the destructor
// disconnects before taking the provider off the display.
constexpr const char* kDarkStyleResource = "/com/zelk/Zelk/style-dark.css";

}  // namespace

DarkStyle::DarkStyle() : provider_(GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new())) {
    gtk_css_provider_load_from_resource(provider_.get(), kDarkStyleResource);
    AdwStyleManager* manager = adw_style_manager_get_default();
    manager_ = G_OBJECT(manager);
    handler_ = g_signal_connect(manager, "notify::dark", G_CALLBACK(&DarkStyle::onDarkChanged), this);
    // The signal tells of changes only, so a style that is dark from the start has to be applied
    // here.
    apply(adw_style_manager_get_dark(manager));
}

DarkStyle::~DarkStyle() {
    g_signal_handler_disconnect(manager_, handler_);
    apply(false);
}

void DarkStyle::onDarkChanged(GObject* manager, GParamSpec*, gpointer data) {
    static_cast<DarkStyle*>(data)->apply(adw_style_manager_get_dark(ADW_STYLE_MANAGER(manager)));
}

void DarkStyle::apply(bool dark) {
    if (dark == applied_) {
        return;
    }
    GdkDisplay* display = gdk_display_get_default();
    if (!display) {
        // applied_ stays unchanged here, so a later call with the same value tries again.
        return;
    }
    // Above the app's stylesheet, so that these definitions of the named colours are the ones looked up.
    if (dark) {
        gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider_.get()),
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    } else {
        gtk_style_context_remove_provider_for_display(display, GTK_STYLE_PROVIDER(provider_.get()));
    }
    applied_ = dark;
}

}  // namespace zelk
