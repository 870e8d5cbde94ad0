// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ApplicationActions.h"

#include <adwaita.h>

#include "BuildConfig.h"
#include "platform/Translation.h"

namespace zelk {

namespace {

constexpr const char* kIconName = "com.zelk.Zelk";
constexpr const char* kWebsite = "https://www.zelk.example/";

void activateAbout(GSimpleAction*, GVariant*, gpointer data) {
    ApplicationActions::showAbout(GTK_APPLICATION(data));
}

void activateQuit(GSimpleAction*, GVariant*, gpointer data) {
    g_application_quit(G_APPLICATION(data));
}

}  // namespace

void ApplicationActions::install(GtkApplication* application) {
    static const GActionEntry entries[] = {
        {"about", activateAbout, nullptr, nullptr, nullptr, {}},
        {"quit", activateQuit, nullptr, nullptr, nullptr, {}},
    };
    g_action_map_add_action_entries(G_ACTION_MAP(application), entries, G_N_ELEMENTS(entries), application);
    static const char* const quitAccels[] = {"<Control>q", nullptr};
    static const char* const closeAccels[] = {"<Control>w", nullptr};
    gtk_application_set_accels_for_action(application, "app.quit", quitAccels);
    gtk_application_set_accels_for_action(application, "window.close", closeAccels);
    gtk_window_set_default_icon_name(kIconName);
}

void ApplicationActions::showAbout(GtkApplication* application) {
    GtkWidget* about = adw_about_window_new();
    AdwAboutWindow* window = ADW_ABOUT_WINDOW(about);
    adw_about_window_set_application_name(window, build::kAppName);
    adw_about_window_set_application_icon(window, kIconName);
    adw_about_window_set_version(window, build::kBundleVersion);
    adw_about_window_set_developer_name(window, build::kAppName);
    adw_about_window_set_comments(window,
                                  _("Shop the Zelk range, search products and find your nearest store"));
    adw_about_window_set_website(window, kWebsite);
    adw_about_window_set_copyright(window, "© Zelk");
    // The code is free software; the brand (name, logo, colours) stays the chain's own (README).
    adw_about_window_set_license_type(window, GTK_LICENSE_GPL_3_0);
    if (GtkWindow* parent = gtk_application_get_active_window(application)) {
        gtk_window_set_transient_for(GTK_WINDOW(about), parent);
        gtk_window_set_modal(GTK_WINDOW(about), TRUE);
        // It belongs to the application (its Ctrl+W closes it), but must not keep the app running alone.
        gtk_window_set_destroy_with_parent(GTK_WINDOW(about), TRUE);
    }
    gtk_window_set_application(GTK_WINDOW(about), application);
    gtk_window_present(GTK_WINDOW(about));
}

}  // namespace zelk
