// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ShopPage.h"
#include "app/StoreLocator.h"
#include "browser/CommandRules.h"
#include "browser/ZelkViewController.h"
#include "platform/CookieStorage.h"
#include "platform/HttpClient.h"
#include "platform/JsonReader.h"
#include "platform/NetworkActivity.h"
#include "platform/RunLoop.h"
#include "platform/SystemInfo.h"
#include "platform/UserDefaults.h"
#include "platform/glib/GObjectPtr.h"
#include "platform/glib/GettextAppLanguage.h"
#include "platform/gtk/GtkActionSheet.h"
#include "platform/gtk/GtkAlert.h"
#include "platform/gtk/GtkBrowserChrome.h"
#include "platform/gtk/GtkLayoutTexts.h"
#include "platform/gtk/GtkNavigationPages.h"
#include "platform/gtk/GtkNetworkActivityIndicator.h"
#include "platform/gtk/GtkProgressOverlay.h"
#include "platform/gtk/GtkScreenHost.h"
#include "platform/gtk/GtkSearchFieldView.h"
#include "platform/gtk/GtkSuggestionListView.h"
#include "platform/gtk/GtkViewFactory.h"
#include "platform/gtk/GtkWebView.h"
#include "platform/gtk/WebKitCookieSync.h"
#include "platform/gtk/WebKitEnvironment.h"

namespace zelk {

// The app's one window with the browser screen: builds the layout from the GtkBuilder file, hands its
// widgets to ZelkViewController through the platform adapters, and makes the bar's presses and the
// keyboard's commands window actions ("win.bar-button", "win.find", ...). Whether a key may act at a
// moment is CommandRules' decision.
class BrowserWindow {
  public:
    struct Services {
        RunLoop& runLoop;
        CookieStorage& cookieStorage;
        UserDefaults& userDefaults;
        HttpClient& httpClient;
        NetworkActivity& networkActivity;
        const JsonReader& jsonReader;
        LocaleInfo deviceLocale;
        std::string systemVersion;
    };

    // The window puts the page's web view into its layout and owns the page from then on.
    BrowserWindow(GtkApplication* application, Services services, std::unique_ptr<ShopPage> page);
    ~BrowserWindow();
    BrowserWindow(const BrowserWindow&) = delete;
    BrowserWindow& operator=(const BrowserWindow&) = delete;

    // Shows the window, behind the progress overlay, once the web view holds the shared cookies.
    void present();
    // Sets the screen up (once): at once when the window is shown, else as soon as it is, so that the first
    // page goes to a web view holding the shared cookies. Dismisses the overlay that present() showed.
    void setUpScreen();
    GtkWindow* window() const { return window_; }
    ZelkViewController& screen() { return *screen_; }

  private:
    template <typename T>
    T* object(const char* id) const;
    void connectActions();
    void connectKeyboardAndMouse();
    CommandRules::State commandState() const;
    // Carries out a command's action; false when the key is to go on to the widgets.
    bool runCommand(CommandRules::Command command);
    static gboolean onShortcut(GtkWidget* widget, GVariant* arguments, gpointer data);
    // The page's title is the window's, as the window list and the screen readers show it.
    static void onPageTitleChanged(GObject* webView, GParamSpec*, gpointer data);
    // direction > 0 zooms the page in, < 0 out, 0 back to the default.
    void zoom(int direction);
    static gboolean onKeyPressed(GtkEventControllerKey* controller, guint keyval, guint keycode,
                                 GdkModifierType state, gpointer data);
    static void onHistoryButton(GtkGestureClick* gesture, int presses, double x, double y, gpointer data);
    bool focusIsInText() const;
    // Whether the key event is Ctrl+W or Ctrl+Q (the window's close, the app's quit).
    bool isCloseOrQuitKey(GdkEvent* event) const;
    void setUpScreenOnceShown();

    Services services_;
    std::unique_ptr<ShopPage> page_;
    WebKitCookieSync cookieSync_;
    GObjectPtr<GtkBuilder> builder_;
    // The app's own texts in the shop's language; declared before the screen, which uses them.
    std::unique_ptr<GtkLayoutTexts> layoutTexts_;
    std::unique_ptr<GettextAppLanguage> appLanguage_;
    GtkWindow* window_;
    GObjectPtr<GtkCssProvider> css_;

    GtkWebView* webView_ = nullptr;
    std::unique_ptr<GtkSearchFieldView> searchField_;
    std::unique_ptr<GtkSuggestionListView> suggestionList_;
    GtkActionSheet::Layer sheetLayer_;
    std::unique_ptr<GtkBrowserChrome> chrome_;
    std::unique_ptr<GtkProgressOverlay> progressOverlay_;
    std::unique_ptr<GtkAlert> alert_;
    std::unique_ptr<GtkViewFactory> viewFactory_;
    // Where libadwaita has them, the window's screens are navigation pages; they outlast the screen host.
    std::unique_ptr<GtkNavigationPages> pages_;
    std::unique_ptr<GtkScreenHost> screenHost_;
    std::unique_ptr<StoreLocator> storeLocator_;
    std::vector<std::unique_ptr<GtkNetworkActivityIndicator>> activityIndicators_;
    std::unique_ptr<ZelkViewController> screen_;
    bool screenSetUp_ = false;
    bool setUpWanted_ = false;
    bool shown_ = false;
};

}  // namespace zelk
