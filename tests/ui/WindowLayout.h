#pragma once

#include <adwaita.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>

#include "platform/gtk/GtkProgressOverlay.h"

namespace zelk::testing {

// The window's layout from the source tree, on libadwaita's style sheet as the app has it; nothing, with
// the reason in error, when it cannot be read.
inline GtkBuilder* loadWindowLayout(std::string& error) {
    adw_init();
    // The layout names WebKitWebView and the progress overlay's layer.
    g_type_ensure(WEBKIT_TYPE_WEB_VIEW);
    g_type_ensure(zelk::GtkProgressOverlay::layerType());
    GtkBuilder* builder = gtk_builder_new();
    g_autoptr(GError) failure = nullptr;
    if (!gtk_builder_add_from_file(builder, ZELK_APP_RESOURCES "/window.ui", &failure)) {
        error = failure->message;
        g_object_unref(builder);
        return nullptr;
    }
    return builder;
}

}  // namespace zelk::testing
