// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"

#include <glib-unix.h>
#include <signal.h>
#include <webkit/webkit.h>

#include <cstdio>

#include <adwaita.h>

#include "BuildConfig.h"
#include "app/ApplicationActions.h"
#include "app/InstallLayout.h"
#include "app/RendererChoice.h"
#include "platform/glib/GLibSyncTickMeter.h"
#include "platform/glib/GioUrlOpener.h"
#include "platform/glib/LinuxSystemInfo.h"
#include "search/SuggestionRow.h"
#include "settings/LocaleSettingsKeys.h"

namespace zelk {

struct Application::Services {
    GLibRunLoop runLoop;
    SimdJsonReader jsonReader;
    SystemInfo systemInfo = LinuxSystemInfo::current();
    FileUserDefaults userDefaults{FileUserDefaults::defaultPath(), jsonReader};
    FileCookieStorage cookieStorage{FileCookieStorage::defaultPath(), &runLoop};
    SoupHttpClient httpClient{systemInfo, cookieStorage, runLoop};
    NetworkActivity& networkActivity = httpClient.networkActivity();
    ZelkAppDelegate delegate{httpClient, userDefaults, jsonReader, settingsUrl()};
    // Web pages handed to the app that are not the shop's go to the desktop's browser.
    GioUrlOpener urlOpener;
    // With ZELK_TICK_REPORT set, every sync tick prints its main-thread CPU time, for the start-up benchmark.
    std::unique_ptr<GLibSyncTickMeter> tickMeter =
        g_getenv("ZELK_TICK_REPORT") ? std::make_unique<GLibSyncTickMeter>() : nullptr;
};

Application::Application()
    : application_(GObjectPtr<GtkApplication>::adopt(
          gtk_application_new(kApplicationId, G_APPLICATION_HANDLES_OPEN))) {
    // --help lists it; the first instance answers it without starting (handle-local-options).
    g_application_add_main_option(G_APPLICATION(application_.get()), "version", 0, G_OPTION_FLAG_NONE,
                                  G_OPTION_ARG_NONE, "Show the version and exit", nullptr);
    g_application_set_option_context_parameter_string(G_APPLICATION(application_.get()), "[URL...]");
    g_application_set_option_context_summary(
        G_APPLICATION(application_.get()),
        "Opens the Zelk shop. A URL of the shop's site opens in the app's window (the running one, if any);\n"
        "any other web page goes to the desktop's browser.");
    g_signal_connect(application_.get(), "handle-local-options", G_CALLBACK(&Application::onLocalOptions),
                     this);
    g_signal_connect(application_.get(), "startup", G_CALLBACK(&Application::onStartup), this);
    g_signal_connect(application_.get(), "activate", G_CALLBACK(&Application::onActivate), this);
    g_signal_connect(application_.get(), "open", G_CALLBACK(&Application::onOpen), this);
    g_signal_connect(application_.get(), "shutdown", G_CALLBACK(&Application::onShutdown), this);
}

Application::~Application() {
    window_.reset();
    services_.reset();
}

std::string Application::settingsUrl() {
    const char* configured = g_getenv("ZELK_SETTINGS_URL");
    return configured && *configured ? configured : build::kSettingsUrl;
}

std::string Application::webProcessExtensionsDirectory() {
    return InstallLayout::directory(ZELK_WEB_PROCESS_EXTENSIONS_BUILD_RELATIVE_DIR,
                                    ZELK_WEB_PROCESS_EXTENSIONS_RELATIVE_DIR,
                                    ZELK_WEB_PROCESS_EXTENSIONS_INSTALL_DIR);
}

int Application::run(int argc, char** argv) {
    return g_application_run(G_APPLICATION(application_.get()), argc, argv);
}

namespace {

// With ZELK_STARTUP_REPORT set, the first finished page load prints one line on standard output, for the
// start-up benchmark to time the start against a bare web view.
gboolean reportFirstLoad(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count < 2 || static_cast<WebKitLoadEvent>(g_value_get_enum(&values[1])) != WEBKIT_LOAD_FINISHED) {
        return TRUE;
    }
    std::printf("first load finished\n");
    std::fflush(stdout);
    return FALSE;
}

void reportFirstLoadWhenAsked() {
    if (g_getenv("ZELK_STARTUP_REPORT")) {
        // The signal exists once the class has been made.
        g_type_class_unref(g_type_class_ref(WEBKIT_TYPE_WEB_VIEW));
        g_signal_add_emission_hook(g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW), 0, &reportFirstLoad,
                                   nullptr, nullptr);
    }
}

// SIGTERM (a session's end, a service manager) and SIGINT (Ctrl+C in a terminal) end the app as its Quit
// does, through the main loop, so that what is not yet written (cookies wait a second to be written
// together) reaches the disk before the process ends.
gboolean quitOnSignal(gpointer application) {
    g_application_quit(G_APPLICATION(application));
    return G_SOURCE_CONTINUE;
}

}  // namespace

void Application::onStartup(GApplication* application, gpointer data) {
    g_unix_signal_add(SIGTERM, &quitOnSignal, application);
    g_unix_signal_add(SIGINT, &quitOnSignal, application);
    reportFirstLoadWhenAsked();
    // Only the first instance of a session gets here; a second one hands over to it and ends.
    auto* self = static_cast<Application*>(data);
    self->services_ = std::make_unique<Services>();
    Services& services = *self->services_;
    // The launch: the user agent, then the settings request, which runs while the window is built and shown
    // behind the progress overlay; the browser screen is set up once the request has ended, as it would be
    // after a request that blocked the launch.
    services.delegate.applicationDidFinishLaunchingWithOptions([self] {
        self->settingsEnded_ = true;
        if (self->window_) {
            self->window_->setUpScreen();
        }
    });
    // The web view's user agent is the "UserAgent" default that the launch has registered. Its web process
    // starts now, before the rest of the start-up.
    std::string userAgent = services.httpClient.defaultUserAgent();
    if (auto registered = services.userDefaults.objectForKey(keys::userAgentDefault)) {
        userAgent = registered->asString().value_or(userAgent);
    }
    self->page_ =
        std::make_unique<ShopPage>(WebKitEnvironment::Options{userAgent, webProcessExtensionsDirectory()});

    // libadwaita's style manager makes the window follow the system's light or dark style.
    adw_init();
    RendererChoice::chooseForDisplay(gdk_display_get_default());
    ApplicationActions::install(GTK_APPLICATION(application));
    self->darkStyle_ = std::make_unique<DarkStyle>();
}

void Application::onActivate(GApplication*, gpointer data) {
    auto* self = static_cast<Application*>(data);
    if (self->window_) {
        gtk_window_present(self->window_->window());
        return;
    }
    Services& services = *self->services_;
    self->window_ = std::make_unique<BrowserWindow>(
        self->application_.get(),
        BrowserWindow::Services{services.runLoop, services.cookieStorage, services.userDefaults,
                                services.httpClient, services.networkActivity, services.jsonReader,
                                services.systemInfo.locale, kSystemVersionWithStyledText},
        std::move(self->page_));
    self->window_->screen().setSyncTickMeter(services.tickMeter.get());
    self->window_->screen().setUrlOpener(&services.urlOpener);
    ZelkAppDelegate& delegate = services.delegate;
    self->window_->screen().setSettingsRequester([&delegate](std::function<void()> ended) {
        delegate.downloadSettingsAsynchronously([ended](bool) { ended(); });
    });
    g_signal_connect(self->window_->window(), "notify::is-active", G_CALLBACK(&Application::onActiveChanged),
                     self);
    self->window_->present();
    if (self->settingsEnded_) {
        self->window_->setUpScreen();
    }
}

gint Application::onLocalOptions(GApplication*, GVariantDict* options, gpointer) {
    if (g_variant_dict_contains(options, "version")) {
        std::printf("%s %s\n", build::kAppName, build::kBundleVersion);
        return 0;
    }
    return -1;
}

void Application::onOpen(GApplication* application, GFile** files, gint count, const gchar*, gpointer data) {
    auto* self = static_cast<Application*>(data);
    onActivate(application, data);
    for (gint i = 0; i < count; ++i) {
        g_autofree char* uri = g_file_get_uri(files[i]);
        self->window_->screen().openLink(uri);
    }
}

void Application::onActiveChanged(GObject* window, GParamSpec*, gpointer data) {
    auto* self = static_cast<Application*>(data);
    if (gtk_window_is_active(GTK_WINDOW(window))) {
        self->services_->delegate.applicationDidBecomeActive();
    } else {
        self->services_->delegate.applicationWillResignActive();
    }
}

void Application::onShutdown(GApplication*, gpointer data) {
    auto* self = static_cast<Application*>(data);
    if (self->services_) {
        self->services_->delegate.applicationWillTerminate();
        self->services_->cookieStorage.flush();
    }
    // The window and the screens go while GTK is still up.
    self->window_.reset();
    self->page_.reset();
    self->darkStyle_.reset();
}

}  // namespace zelk
