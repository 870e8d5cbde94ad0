// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "app/BrowserWindow.h"
#include "app/DarkStyle.h"
#include "app/ShopPage.h"
#include "app/ZelkAppDelegate.h"
#include "platform/glib/FileUserDefaults.h"
#include "platform/glib/GLibRunLoop.h"
#include "platform/glib/GObjectPtr.h"
#include "platform/simdjson/SimdJsonReader.h"
#include "platform/soup/FileCookieStorage.h"
#include "platform/soup/SoupHttpClient.h"

namespace zelk {

// The GtkApplication and the real implementations behind the screens. One instance per session: starting
// the app again brings its window to the front.
class Application {
  public:
    static constexpr const char* kApplicationId = "com.zelk.Zelk";

    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    int run(int argc, char** argv);

    // The settings URL of the build, unless ZELK_SETTINGS_URL names another.
    static std::string settingsUrl();
    // The folder of the web process extension: the build tree's for a program run from the build tree,
    // else the one installed beside the program.
    static std::string webProcessExtensionsDirectory();

  private:
    struct Services;
    static void onStartup(GApplication* application, gpointer data);
    static void onActivate(GApplication* application, gpointer data);
    static gint onLocalOptions(GApplication* application, GVariantDict* options, gpointer data);
    static void onOpen(GApplication* application, GFile** files, gint count, const gchar* hint,
                       gpointer data);
    static void onShutdown(GApplication* application, gpointer data);
    static void onActiveChanged(GObject* window, GParamSpec*, gpointer data);

    GObjectPtr<GtkApplication> application_;
    std::unique_ptr<Services> services_;
    std::unique_ptr<DarkStyle> darkStyle_;
    // Made at start-up; the window takes it.
    std::unique_ptr<ShopPage> page_;
    std::unique_ptr<BrowserWindow> window_;
    bool settingsEnded_ = false;
};

}  // namespace zelk
