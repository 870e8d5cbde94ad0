#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "app/StoreLocator.h"
#include "browser/ZelkViewController.h"
#include "platform/CookieStorage.h"
#include "platform/HttpClient.h"
#include "platform/JsonReader.h"
#include "platform/NetworkActivity.h"
#include "platform/RunLoop.h"
#include "platform/SystemInfo.h"
#include "platform/UserDefaults.h"
#include "platform/glib/GObjectPtr.h"
#include "platform/gtk/GtkActionSheet.h"
#include "platform/gtk/GtkAlert.h"
#include "platform/gtk/GtkBadgeView.h"
#include "platform/gtk/GtkButtonView.h"
#include "platform/gtk/GtkLabelView.h"
#include "platform/gtk/GtkNetworkActivityIndicator.h"
#include "platform/gtk/GtkProgressOverlay.h"
#include "platform/gtk/GtkScreenHost.h"
#include "platform/gtk/GtkSearchFieldView.h"
#include "platform/gtk/GtkSuggestionListView.h"
#include "platform/gtk/GtkViewBase.h"
#include "platform/gtk/GtkViewFactory.h"
#include "platform/gtk/GtkWebView.h"
#include "platform/gtk/WebKitCookieSync.h"
#include "platform/gtk/WebKitEnvironment.h"

namespace zelk {

// The app's one window with the browser screen: builds the layout from the GtkBuilder file, wraps its
// widgets in the platform view adapters, hands them to ZelkViewController and connects the controls and
// the keyboard to the screen's operations.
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
        // The web view's user agent (the "UserAgent" default) and where the web process extension lies.
        std::string userAgent;
        std::string webProcessExtensionsDirectory;
    };

    BrowserWindow(GtkApplication* application, Services services);
    ~BrowserWindow();
    BrowserWindow(const BrowserWindow&) = delete;
    BrowserWindow& operator=(const BrowserWindow&) = delete;

    // Shows the window, behind the progress overlay, once the web view holds the shared cookies.
    void present();
    // Sets the screen up (once): at once when the window has been laid out, else as soon as it has been,
    // since the set-up reads the frames of the layout. Dismisses the overlay that present() showed.
    void setUpScreen();
    GtkWindow* window() const { return window_; }
    ZelkViewController& screen() { return *screen_; }

  private:
    template <typename T>
    T* object(const char* id) const;
    GtkButtonView& wrapButton(const char* id);
    GtkLabelView& wrapLabel(const char* id, const char* namedControl);
    void connectControls();
    void connectKeyboardAndMouse();
    void setUpScreenOnceLaidOut();
    static gboolean onTick(GtkWidget* widget, GdkFrameClock* clock, gpointer data);
    static gboolean onKeyPressed(GtkEventControllerKey* controller, guint keyval, guint keycode,
                                 GdkModifierType state, gpointer data);
    static gboolean onKeyPressedUnhandled(GtkEventControllerKey* controller, guint keyval, guint keycode,
                                          GdkModifierType state, gpointer data);
    static void onHistoryButton(GtkGestureClick* gesture, int presses, double x, double y, gpointer data);
    bool handleKey(guint keyval, GdkModifierType state);
    bool focusIsInText() const;

    Services services_;
    WebKitEnvironment environment_;
    WebKitCookieSync cookieSync_;
    GObjectPtr<GtkBuilder> builder_;
    GtkWindow* window_;
    GObjectPtr<GtkCssProvider> css_;

    std::unique_ptr<GtkWidgetView> mainView_;
    std::unique_ptr<GtkWebView> webView_;
    std::unique_ptr<GtkSearchFieldView> searchField_;
    std::unique_ptr<GtkSuggestionListView> suggestionList_;
    std::unique_ptr<GtkWidgetView> noConnectionView_;
    std::vector<std::unique_ptr<GtkButtonView>> buttons_;
    std::vector<std::unique_ptr<GtkLabelView>> labels_;
    std::unique_ptr<GtkProgressOverlay> progressOverlay_;
    GtkActionSheet::Layer sheetLayer_;
    std::unique_ptr<GtkAlert> alert_;
    std::unique_ptr<GtkViewFactory> viewFactory_;
    std::unique_ptr<GtkScreenHost> screenHost_;
    std::unique_ptr<StoreLocator> storeLocator_;
    std::vector<std::unique_ptr<GtkNetworkActivityIndicator>> activityIndicators_;
    std::unique_ptr<ZelkViewController> screen_;
    bool screenSetUp_ = false;
    bool setUpWanted_ = false;
    bool laidOut_ = false;
};

}  // namespace zelk
