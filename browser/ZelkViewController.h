// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/LoadReportPairing.h"
#include "platform/AppLanguage.h"
#include "platform/BrowserChrome.h"
#include "platform/CookieStorage.h"
#include "platform/HttpClient.h"
#include "platform/JsonReader.h"
#include "platform/JsonValue.h"
#include "platform/ProgressOverlay.h"
#include "platform/RunLoop.h"
#include "platform/SyncTickMeter.h"
#include "platform/SystemInfo.h"
#include "platform/UrlOpener.h"
#include "platform/UserDefaults.h"
#include "platform/ViewController.h"
#include "platform/WebView.h"
#include "search/SearchScreenHost.h"
#include "search/ZelkSearchController.h"
#include "settings/LocaleSettingsStore.h"
#include "storelocator/StoreLocatorHost.h"

namespace zelk {

// The main screen: the shop's web site in a web view, with a search area above it, a bar of five buttons
// below it (the basket button carrying the basket badge) and a no-connection view in its place when pages
// cannot be loaded. It follows the site's locale and basket count, counts the page loads and runs search
// mode (ZelkSearchController) on its search area.
//
// The screen decides what is shown (texts, counts, modes, what loads); the chrome and the layout decide
// where and how. Layout references are set through the setters before viewDidLoad() and are not owned.
// Everything runs on the main thread.
class ZelkViewController : public ViewController,
                           public WebViewEvents,
                           public WebViewDelegate,
                           public StoreLocatorHost,
                           private SearchScreenHost {
  public:
    struct Collaborators {
        RunLoop& runLoop;
        CookieStorage& cookieStorage;
        UserDefaults& userDefaults;  // the stored locale settings
        HttpClient& httpClient;
        const JsonReader& jsonReader;
        ProgressOverlay& progressOverlay;
        BrowserChrome& chrome;
        ScreenHost& screenHost;
        LocaleInfo deviceLocale;
        std::string systemVersion;
        // Follows the locale applied; none leaves the app's texts in the desktop's language.
        AppLanguage* appLanguage = nullptr;
    };

    // Values of mode().
    static constexpr int kModeFirstLoad = 1;
    static constexpr int kModeBrowsing = 2;
    static constexpr int kModeSearch = 3;
    static constexpr int kModeNoConnection = 4;

    // The upright portrait orientation, the only one the screen accepts.
    static constexpr int kInterfaceOrientationPortrait = 1;

    explicit ZelkViewController(Collaborators collaborators);
    ~ZelkViewController() override;
    ZelkViewController(const ZelkViewController&) = delete;
    ZelkViewController& operator=(const ZelkViewController&) = delete;

    // Layout references.
    void setWebView(WebView* view) { webView_ = view; }
    WebView* webView() const { return webView_; }
    // Measures every sync tick from now on (the start-up benchmark's report); none by default. The meter
    // must outlive the screen.
    void setSyncTickMeter(SyncTickMeter* meter) { tickMeter_ = meter; }

    // Owned state.
    // The bar's captions of the current locale; absent until a locale has been applied (the layout's own
    // captions show until then).
    const std::optional<BarTitles>& appliedBarTitles() const { return barTitles_; }
    bool basketBadgeShown() const { return basketBadgeShown_; }
    std::uint32_t numPendingRequests() const { return numPendingRequests_; }
    int mode() const { return mode_; }
    void setMode(int mode) { mode_ = mode; }

    // Set-up, once the layout references are set.
    void viewDidLoad();
    // Loads an absolute http or https URL in the web view, unchanged; anything else starts no load.
    void goToURL(const std::optional<std::string>& url) override;
    // A link handed to the app from outside (OpenedLink): a page of the current locale's shop loads here,
    // another web page goes to the desktop's browser through the opener, anything else goes nowhere (a log
    // line says so). Before set-up it waits for the settings, and a page of the shop's loads in place of
    // the start page.
    void openLink(const std::string& url);
    void setUrlOpener(UrlOpener* opener) { urlOpener_ = opener; }
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;
    // The no-connection view's "Try again" control: loads the current locale's start page. Without settings
    // for any locale (the launch's settings request failed) there is no page to load: it asks the settings
    // requester for the settings document again, behind the progress overlay, and sets the screen up anew
    // for the locale once the request has ended.
    void tryAgain();
    // Starts a settings request and calls its argument when the request has ended, whatever its outcome.
    using SettingsRequester = std::function<void(std::function<void()> ended)>;
    void setSettingsRequester(SettingsRequester requester) { settingsRequester_ = std::move(requester); }

    // Locale and basket.
    const std::optional<std::string>& currentLocale() const { return currentLocale_; }
    // The locale settings stored under currentLocale(), read anew on every call.
    std::optional<JsonValue> currentLocaleSettings() const override;
    std::optional<std::string> readCookieNatively(const std::string& name) const;
    // Reads a cookie through the page's script; completion runs later, with nothing when the page gave an
    // empty result or the script failed.
    void readCookieUsingJavascript(const std::string& name,
                                   std::function<void(const std::optional<std::string>&)> completion);
    void setCurrentLocale(const std::optional<std::string>& code);
    void applyLocale(const std::string& code);
    // One sync tick; its last steps run when the page has answered the basket count script.
    void syncAppState();

    // Page loading. The web view's own reports go through a LoadReportPairing, which hands the paired
    // ones to webViewDidStartLoad and the two after it.
    void webViewLoadStarted() override;
    void webViewLoadFinished() override;
    void webViewLoadFailed(const WebViewError& error) override;
    void webViewStoppedLoading() override;
    NavigationDecision webViewDecideNavigation(const NavigationRequest& request) override;
    void webViewCouldNotOpenOnDesktop(const std::string& url) override;
    // The page's process ended: the page is loaded again once; a second end within kProcessEndWindow of
    // the first gives the no-connection view, saying that the page stopped working.
    void webViewWebProcessEnded(const std::string& pageUrl) override;
    // Downloads are refused with a notice: the app has no place for files and no way to show them.
    void webViewRefusedDownload() override;
    static constexpr RunLoop::Seconds kProcessEndWindow{60.0};
    void webViewDidStartLoad() override;
    void webViewDidFinishLoad() override;
    void webViewDidFailLoadWithError(const WebViewError& error) override;
    void enterNoConnectionMode();
    void exitNoConnectionMode();
    // The user stops the page loads in progress (Escape, the overlay's Stop button): they end as failed
    // ones do. The overlay offers its Stop button once loads have run kStopOfferDelay without a pause.
    void stopLoading();
    static constexpr RunLoop::Seconds kStopOfferDelay{5.0};

    // Navigation menu: a press of the bar button or control with this tag.
    void menuButtonWasClicked(int tag);
    // A choice in the more menu that was shown with this cancel index.
    void actionSheetClickedButtonAtIndex(int cancelButtonIndex, int buttonIndex);
    void prepareForSegue(const StoryboardSegue& segue, const std::any& sender);
    // Closes what this screen presents (the store locator).
    void dismissViewControllerAnimated(bool animated);

    // For the store locator presented over this screen. The badge's text is the decimal text of the last
    // basket count read: "0" from set-up until a count other than 0 is read; absent before set-up.
    std::optional<BarTitles> barTitles() const override { return barTitles_; }
    std::optional<std::string> basketBadgeText() const override;
    void barButtonWasClicked(int tag) override { menuButtonWasClicked(tag); }
    void dismissStoreLocatorAnimated(bool animated) override { dismissViewControllerAnimated(animated); }

    // Search mode, on the search area's views.
    ZelkSearchController& search() { return *search_; }
    const ZelkSearchController& search() const { return *search_; }

  private:
    // SearchScreenHost.
    bool isBrowsing() const override { return mode_ == kModeBrowsing; }
    void searchModeDidBegin() override { mode_ = kModeSearch; }
    void searchModeDidEnd() override { mode_ = kModeBrowsing; }

    // Why the no-connection view is shown: its texts say it.
    enum class NoConnectionCause { network, pageStopped };
    void enterNoConnectionModeFor(NoConnectionCause cause);
    void applyNoConnectionTexts();

    void settingsRequestDidEnd();
    void setBadge(const std::string& text, bool shown);
    // The last running load has ended.
    void loadsDidEnd();
    void finishSyncTick(const std::optional<std::string>& basketCount);
    void showMoreMenu();

    RunLoop& runLoop_;
    CookieStorage& cookieStorage_;
    LocaleSettingsStore settingsStore_;
    HttpClient& httpClient_;
    const JsonReader& jsonReader_;
    ProgressOverlay& progressOverlay_;
    BrowserChrome& chrome_;
    ScreenHost& screenHost_;
    LocaleInfo deviceLocale_;
    AppLanguage* appLanguage_;

    std::optional<std::string> currentLocale_;
    WebView* webView_ = nullptr;
    std::optional<BarTitles> barTitles_;
    std::string basketBadgeText_ = "0";
    bool basketBadgeShown_ = false;
    std::uint32_t numPendingRequests_ = 0;
    int mode_ = 0;

    NoConnectionCause noConnectionCause_ = NoConnectionCause::network;
    // A load has finished since set-up: the web view has a page to show.
    bool pageShown_ = false;
    // The page shown is being loaded again after a refused navigation.
    bool reloadingAfterRefusal_ = false;
    // The page of the load that failed last, which "Try again" loads; empty when none is known.
    std::string failedPageUrl_;
    // Runs for kProcessEndWindow after the page's process ended.
    std::optional<RunLoop::TimerId> processEndTimer_;

    LoadReportPairing loadReports_;
    std::optional<RunLoop::TimerId> stopOfferTimer_;
    // The user's press that opened a desktop app last: it opens no other.
    std::optional<std::uint64_t> desktopGestureUsed_;

    std::optional<RunLoop::TimerId> syncTimer_;
    std::optional<CookieStorage::ObserverId> cookieObserver_;
    SyncTickMeter* tickMeter_ = nullptr;
    // Continuations of script evaluations and HTTP requests hold this weakly: one that arrives after the
    // screen has gone does nothing.
    std::shared_ptr<ZelkViewController*> self_;
    SettingsRequester settingsRequester_;
    bool settingsRequestRunning_ = false;
    UrlOpener* urlOpener_ = nullptr;
    std::optional<std::string> pendingLink_;  // handed over before set-up
    std::unique_ptr<ZelkSearchController> search_;
};

}  // namespace zelk
