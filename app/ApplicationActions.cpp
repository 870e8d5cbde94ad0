// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ApplicationActions.h"

#include <adwaita.h>

#include "BuildConfig.h"
#include "app/Translations.h"
#include "platform/Log.h"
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
    // Whether the catalogue of the user's language was found (GTK has set the locale by now), in a text
    // everybody knows from the app.
    zelkDebug("translations from %s: \"Try again\" reads \"%s\"", Translations::localeDirectory().c_str(),
              _("Try again"));
    // An installation without its icon shows a generic one in the desktop's switcher and the About window.
    GtkIconTheme* theme = gtk_icon_theme_get_for_display(gdk_display_get_default());
    zelkDebug(
        "icon %s: %s", kIconName,
        gtk_icon_theme_has_icon(theme, kIconName) ? "found in the icon theme" : "not in the icon theme");
}

// libadwaita 1.5 shows the about box as a dialog inside the window (AdwAboutDialog) and deprecates the
// about window, which is all that libadwaita 1.2 (Debian 12) has; both take the same details.
#if ADW_CHECK_VERSION(1, 5, 0)
#define ZELK_ABOUT(call) adw_about_dialog_##call
#define ZELK_ABOUT_CAST ADW_ABOUT_DIALOG
#else
#define ZELK_ABOUT(call) adw_about_window_##call
#define ZELK_ABOUT_CAST ADW_ABOUT_WINDOW
#endif

void ApplicationActions::showAbout(GtkApplication* application) {
    auto* about = ZELK_ABOUT_CAST(ZELK_ABOUT(new)());
    ZELK_ABOUT(set_application_name)(about, build::kAppName);
    ZELK_ABOUT(set_application_icon)(about, kIconName);
    ZELK_ABOUT(set_version)(about, build::kBundleVersion);
    ZELK_ABOUT(set_developer_name)(about, build::kAppName);
    ZELK_ABOUT(set_comments)(about, _("Shop the Zelk range, search products and find your nearest store"));
    ZELK_ABOUT(set_website)(about, kWebsite);
    ZELK_ABOUT(set_copyright)(about, "© Zelk");
    // The code is free software; the brand (name, logo, colours) stays the chain's own (README).
    ZELK_ABOUT(set_license_type)(about, GTK_LICENSE_GPL_3_0);
    GtkWindow* parent = gtk_application_get_active_window(application);
#if ADW_CHECK_VERSION(1, 5, 0)
    // Inside the window, which it closes with; a window of its own when there is none.
    adw_dialog_present(ADW_DIALOG(about), parent ? GTK_WIDGET(parent) : nullptr);
#else
    if (parent) {
        gtk_window_set_transient_for(GTK_WINDOW(about), parent);
        gtk_window_set_modal(GTK_WINDOW(about), TRUE);
        // It belongs to the application (its Ctrl+W closes it), but must not keep the app running alone.
        gtk_window_set_destroy_with_parent(GTK_WINDOW(about), TRUE);
    }
    gtk_window_set_application(GTK_WINDOW(about), application);
    gtk_window_present(GTK_WINDOW(about));
#endif
}

}  // namespace zelk
