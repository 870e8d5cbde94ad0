// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <adwaita.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>

#include "platform/gtk/GtkProgressOverlay.h"

namespace zelk::testing {

// The window's layout from the source tree, on libadwaita's style sheet as the app has it, with a web view
// in the page's place as the window puts the shop's there ("web_view"); nothing, with the reason in error,
// when it cannot be read.
inline GtkBuilder* loadWindowLayout(std::string& error) {
    adw_init();
    // The layout names the progress overlay's layer.
    g_type_ensure(zelk::GtkProgressOverlay::layerType());
    GtkBuilder* builder = gtk_builder_new();
    g_autoptr(GError) failure = nullptr;
    if (!gtk_builder_add_from_file(builder, ZELK_APP_RESOURCES "/window.ui", &failure)) {
        error = failure->message;
        g_object_unref(builder);
        return nullptr;
    }
    GtkWidget* webView = webkit_web_view_new();
    gtk_box_prepend(GTK_BOX(gtk_builder_get_object(builder, "page_box")), webView);
    gtk_builder_expose_object(builder, "web_view", G_OBJECT(webView));
    return builder;
}

}  // namespace zelk::testing
