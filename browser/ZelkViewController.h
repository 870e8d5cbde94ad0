#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ActionSheet.h"
#include "platform/BadgeView.h"
#include "platform/Button.h"
#include "platform/CookieStorage.h"
#include "platform/HttpClient.h"
#include "platform/JsonReader.h"
#include "platform/JsonValue.h"
#include "platform/Label.h"
#include "platform/ProgressOverlay.h"
#include "platform/RunLoop.h"
#include "platform/SystemInfo.h"
#include "platform/UserDefaults.h"
#include "platform/View.h"
#include "platform/ViewController.h"
#include "platform/ViewFactory.h"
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
// Layout references are set through the setters before viewDidLoad() and are not owned. Everything runs on
// the main thread.
class ZelkViewController : public ViewController,
                           public WebViewDelegate,
                           public ActionSheetDelegate,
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
        ViewFactory& viewFactory;
        ScreenHost& screenHost;
        LocaleInfo deviceLocale;
        std::string systemVersion;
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
    void setCatalogueButtonLabel(Label* label) { catalogueButtonLabel_ = label; }
    void setProductsButtonLabel(Label* label) { productsButtonLabel_ = label; }
    void setStoresButtonLabel(Label* label) { storesButtonLabel_ = label; }
    void setMoreButtonLabel(Label* label) { moreButtonLabel_ = label; }
    void setBasketButton(Button* button) { basketButton_ = button; }
    void setBasketButtonLabel(Label* label) { basketButtonLabel_ = label; }
    // Its first two subviews are the heading label and the text label.
    void setNoConnectionView(View* view) { noConnectionView_ = view; }
    void setMainView(View* view) { mainView_ = view; }

    WebView* webView() const { return webView_; }
    Label* catalogueButtonLabel() const { return catalogueButtonLabel_; }
    Label* productsButtonLabel() const { return productsButtonLabel_; }
    Label* storesButtonLabel() const { return storesButtonLabel_; }
    Label* moreButtonLabel() const { return moreButtonLabel_; }
    Button* basketButton() const { return basketButton_; }
    Label* basketButtonLabel() const { return basketButtonLabel_; }
    View* noConnectionView() const { return noConnectionView_; }
    View* mainView() const { return mainView_; }

    // Owned state.
    BadgeView* basketBadge() const { return basketBadge_.get(); }
    std::uint32_t numPendingRequests() const { return numPendingRequests_; }
    int mode() const { return mode_; }
    void setMode(int mode) { mode_ = mode; }

    // Set-up, once the layout references are set.
    void viewDidLoad();
    // Loads an absolute http or https URL in the web view, unchanged; anything else starts no load.
    void goToURL(const std::optional<std::string>& url) override;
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

    // Page loading.
    void webViewDidStartLoad(WebView& webView) override;
    void webViewDidFinishLoad(WebView& webView) override;
    void webViewDidFailLoadWithError(WebView& webView, const WebViewError& error) override;
    void enterNoConnectionMode();
    void exitNoConnectionMode();

    // Navigation menu.
    void menuButtonWasClicked(const Button& sender);
    void actionSheetClickedButtonAtIndex(ActionSheet& sheet, int buttonIndex) override;
    void prepareForSegue(const StoryboardSegue& segue, const std::any& sender);
    // Closes what this screen presents (the store locator).
    void dismissViewControllerAnimated(bool animated);

    // For the store locator presented over this screen.
    MapScreenView::BarTitles barTitles() const override;
    std::optional<std::string> basketBadgeText() const override;
    void barButtonWasClicked(int tag) override;
    void dismissStoreLocatorAnimated(bool animated) override { dismissViewControllerAnimated(animated); }

    // Search mode, on the search area's views.
    ZelkSearchController& search() { return *search_; }
    const ZelkSearchController& search() const { return *search_; }

  private:
    // SearchScreenHost.
    bool isBrowsing() const override { return mode_ == kModeBrowsing; }
    void searchModeDidBegin() override { mode_ = kModeSearch; }
    void searchModeDidEnd() override { mode_ = kModeBrowsing; }

    void settingsRequestDidEnd();
    void createBasketBadge();
    void finishSyncTick(const std::optional<std::string>& basketCount);
    void showMoreMenu();

    RunLoop& runLoop_;
    CookieStorage& cookieStorage_;
    LocaleSettingsStore settingsStore_;
    HttpClient& httpClient_;
    const JsonReader& jsonReader_;
    ProgressOverlay& progressOverlay_;
    ViewFactory& viewFactory_;
    ScreenHost& screenHost_;
    LocaleInfo deviceLocale_;

    std::optional<std::string> currentLocale_;
    WebView* webView_ = nullptr;
    std::unique_ptr<BadgeView> basketBadge_;
    std::uint32_t numPendingRequests_ = 0;
    Label* catalogueButtonLabel_ = nullptr;
    Label* productsButtonLabel_ = nullptr;
    Label* storesButtonLabel_ = nullptr;
    Label* moreButtonLabel_ = nullptr;
    Button* basketButton_ = nullptr;
    Label* basketButtonLabel_ = nullptr;
    int mode_ = 0;
    View* noConnectionView_ = nullptr;
    View* mainView_ = nullptr;

    std::optional<RunLoop::TimerId> syncTimer_;
    std::optional<CookieStorage::ObserverId> cookieObserver_;
    // Continuations of script evaluations and HTTP requests hold this weakly: one that arrives after the
    // screen has gone does nothing.
    std::shared_ptr<ZelkViewController*> self_;
    SettingsRequester settingsRequester_;
    bool settingsRequestRunning_ = false;
    std::unique_ptr<ZelkSearchController> search_;
};

}  // namespace zelk
