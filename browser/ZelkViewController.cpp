#include "browser/ZelkViewController.h"

#include <glib.h>

#include <chrono>
#include <utility>

#include "browser/IntegerScanner.h"
#include "browser/LastBasketCount.h"
#include "browser/LoadableUrl.h"
#include "platform/Log.h"
#include "settings/LocaleSettingsKeys.h"
#include "storelocator/MapScreenHandOver.h"

namespace zelk {

namespace {

constexpr const char* kLocaleCookie = "currentLocale";
constexpr const char* kBasketCountCookie = "basketCount";
constexpr const char* kFallbackLocale = "en-GB";
constexpr const char* kShowMapSegue = "showMapSegue";
constexpr const char* kCancelButtonTitle = "Cancel";
constexpr RunLoop::Seconds kSyncInterval{3.0};
// The more menu rises from the bottom of a 960-point tall screen, anchored on a band as high as the
// search area above the web view.
constexpr double kMoreMenuAnchorBottom = 960;

std::optional<std::string> stringIn(const std::optional<JsonValue>& object, const char* key) {
    return object ? object->stringMember(key) : std::nullopt;
}

std::optional<JsonValue> memberIn(const std::optional<JsonValue>& object, const char* key) {
    return object ? object->member(key) : std::nullopt;
}

}  // namespace

ZelkViewController::ZelkViewController(Collaborators collaborators)
    : runLoop_(collaborators.runLoop),
      cookieStorage_(collaborators.cookieStorage),
      settingsStore_(collaborators.userDefaults),
      httpClient_(collaborators.httpClient),
      jsonReader_(collaborators.jsonReader),
      progressOverlay_(collaborators.progressOverlay),
      viewFactory_(collaborators.viewFactory),
      screenHost_(collaborators.screenHost),
      deviceLocale_(std::move(collaborators.deviceLocale)),
      self_(std::make_shared<ZelkViewController*>(this)),
      search_(std::make_unique<ZelkSearchController>(ZelkSearchController::Collaborators{
          *this, collaborators.runLoop, collaborators.httpClient, collaborators.jsonReader,
          std::move(collaborators.systemVersion)})) {}

ZelkViewController::~ZelkViewController() {
    if (syncTimer_) {
        runLoop_.cancelTimer(*syncTimer_);
    }
    if (cookieObserver_) {
        cookieStorage_.removeChangeObserver(*cookieObserver_);
    }
    if (webView_ != nullptr) {
        webView_->setDelegate(nullptr);
    }
}

// ---- Set-up

void ZelkViewController::viewDidLoad() {
    // The screen answers for every view of its layout that reports.
    if (webView_ != nullptr) {
        webView_->setDelegate(this);
    }

    mode_ = kModeFirstLoad;
    search_->viewDidLoad();
    setCurrentLocale(readCookieNatively(kLocaleCookie));
    goToURL(stringIn(currentLocaleSettings(), keys::host));
    createBasketBadge();
    syncTimer_ = runLoop_.scheduleRepeatingTimer(kSyncInterval, [this] { syncAppState(); });

    // The site writes both cookies when the user acts; following the write at once spares the user up to
    // three seconds of stale badge and labels. The timer stays, for changes that come without a report.
    cookieObserver_ = cookieStorage_.addChangeObserver([this](const HttpCookie& cookie, bool) {
        if (cookie.name == kBasketCountCookie || cookie.name == kLocaleCookie) {
            syncAppState();
        }
    });
}

void ZelkViewController::createBasketBadge() {
    basketBadge_ = viewFactory_.makeBadgeView("0");
    if (!basketBadge_) {
        return;
    }
    basketBadge_->setHidden(true);
    if (basketButton_ == nullptr) {
        return;
    }
    basketButton_->addSubview(*basketBadge_);
    Rect frame = basketBadge_->frame();
    frame.x = basketBadge_->superview() != nullptr ? basketBadge_->superview()->frame().width * 0.5 : 0;
    basketBadge_->setFrame(frame);
}

void ZelkViewController::goToURL(const std::optional<std::string>& url) {
    if (!url || !LoadableUrl::isLoadable(*url) || webView_ == nullptr) {
        return;
    }
    webView_->loadRequest(*url);
}

bool ZelkViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == kInterfaceOrientationPortrait;
}

void ZelkViewController::tryAgain() {
    if (const std::optional<std::string> startPage = stringIn(currentLocaleSettings(), keys::host)) {
        goToURL(startPage);
        return;
    }
    if (!settingsRequester_ || settingsRequestRunning_) {
        return;
    }
    settingsRequestRunning_ = true;
    progressOverlay_.show();
    std::weak_ptr<ZelkViewController*> weak = self_;
    settingsRequester_([weak] {
        if (auto self = weak.lock()) {
            (*self)->settingsRequestDidEnd();
        }
    });
}

void ZelkViewController::settingsRequestDidEnd() {
    settingsRequestRunning_ = false;
    progressOverlay_.dismiss();
    setCurrentLocale(readCookieNatively(kLocaleCookie));
    goToURL(stringIn(currentLocaleSettings(), keys::host));
}

// ---- Locale and basket

std::optional<JsonValue> ZelkViewController::currentLocaleSettings() const {
    if (!currentLocale_) {
        return std::nullopt;
    }
    return settingsStore_.settingsForLocale(*currentLocale_);
}

std::optional<std::string> ZelkViewController::readCookieNatively(const std::string& name) const {
    if (auto cookie = cookieStorage_.firstCookieNamed(name)) {
        return cookie->value;
    }
    return std::nullopt;
}

void ZelkViewController::readCookieUsingJavascript(
    const std::string& name, std::function<void(const std::optional<std::string>&)> completion) {
    if (webView_ == nullptr) {
        completion(std::nullopt);
        return;
    }
    // The name is one of the fixed cookie names, so it goes into the script as it is.
    const std::string script = "$ && $.isReady && $.cookie('" + name + "');";
    webView_->evaluateJavaScript(
        script, [completion = std::move(completion)](const std::optional<std::string>& result) {
            if (!result || result->empty()) {
                completion(std::nullopt);
            } else {
                completion(result);
            }
        });
}

void ZelkViewController::setCurrentLocale(const std::optional<std::string>& code) {
    std::string chosen;
    const std::string deviceCode = deviceLocale_.languageCode + "-" + deviceLocale_.countryCode;
    if (code && settingsStore_.settingsForLocale(*code)) {
        chosen = *code;
    } else if (settingsStore_.settingsForLocale(deviceCode)) {
        chosen = deviceCode;
    } else {
        chosen = kFallbackLocale;
    }
    currentLocale_ = chosen;
    applyLocale(chosen);
}

void ZelkViewController::applyLocale(const std::string& code) {
    const std::optional<JsonValue> settings = settingsStore_.settingsForLocale(code);
    const std::optional<JsonValue> products = memberIn(settings, keys::productsButton);
    if (!products || products->isNull()) {
        enterNoConnectionMode();
        return;
    }
    auto titleOf = [&](const char* key) { return stringIn(memberIn(settings, key), keys::menuEntryTitle); };
    auto setText = [](Label* label, const std::optional<std::string>& text) {
        if (label != nullptr) {
            label->setText(text);
        }
    };
    setText(productsButtonLabel_, titleOf(keys::productsButton));
    setText(storesButtonLabel_, titleOf(keys::findStoresButton));
    setText(basketButtonLabel_, titleOf(keys::basketButton));
    setText(catalogueButtonLabel_, titleOf(keys::catalogueButton));
    setText(moreButtonLabel_, stringIn(settings, keys::moreButtonTitle));
    if (noConnectionView_ != nullptr) {
        const std::vector<View*> subviews = noConnectionView_->subviews();
        if (!subviews.empty()) {
            setText(dynamic_cast<Label*>(subviews[0]), stringIn(settings, keys::errorTitle));
        }
        if (subviews.size() > 1) {
            setText(dynamic_cast<Label*>(subviews[1]), stringIn(settings, keys::errorDescription));
        }
    }
    search_->setPlaceholder(stringIn(settings, keys::searchLabel));
}

void ZelkViewController::syncAppState() {
    std::weak_ptr<ZelkViewController*> weak = self_;
    readCookieUsingJavascript(kBasketCountCookie, [weak](const std::optional<std::string>& basketCount) {
        if (auto self = weak.lock()) {
            (*self)->finishSyncTick(basketCount);
        }
    });
}

void ZelkViewController::finishSyncTick(const std::optional<std::string>& basketCount) {
    if (basketCount) {
        if (const std::optional<int> count = IntegerScanner::scanInt(*basketCount);
            count && *count != LastBasketCount::value()) {
            LastBasketCount::set(*count);
            if (basketBadge_) {
                basketBadge_->setText(std::to_string(*count));
                basketBadge_->setHidden(false);
            }
        }
    }
    if (LastBasketCount::value() == 0 && basketBadge_) {
        basketBadge_->setHidden(true);
    }
    const std::optional<std::string> locale = readCookieNatively(kLocaleCookie);
    if (locale && locale != currentLocale_) {
        setCurrentLocale(locale);
    }
}

// ---- Page loading

void ZelkViewController::webViewDidStartLoad(WebView&) {
    ++numPendingRequests_;
    progressOverlay_.show();
}

void ZelkViewController::webViewDidFinishLoad(WebView&) {
    // An end with no load running has nothing to end; counting it would wrap the counter and keep the
    // overlay for good.
    if (numPendingRequests_ == 0) {
        return;
    }
    if (--numPendingRequests_ != 0) {
        return;
    }
    progressOverlay_.dismiss();
    if (mode_ == kModeFirstLoad) {
        mode_ = kModeBrowsing;
    } else if (mode_ == kModeNoConnection) {
        exitNoConnectionMode();
    }
}

void ZelkViewController::webViewDidFailLoadWithError(WebView&, const WebViewError& error) {
    zelkLog("loading page failed. error: %s", error.description.c_str());
    if (numPendingRequests_ == 0) {
        return;
    }
    if (--numPendingRequests_ != 0) {
        return;
    }
    progressOverlay_.dismiss();
    enterNoConnectionMode();
}

void ZelkViewController::enterNoConnectionMode() {
    if (mode_ == kModeSearch) {
        search_->exitSearchMode();
    }
    mode_ = kModeNoConnection;
    if (webView_ != nullptr) {
        webView_->setHidden(true);
    }
    if (noConnectionView_ != nullptr) {
        noConnectionView_->setHidden(false);
    }
}

void ZelkViewController::exitNoConnectionMode() {
    mode_ = kModeBrowsing;
    if (webView_ != nullptr) {
        webView_->setHidden(false);
    }
    if (noConnectionView_ != nullptr) {
        noConnectionView_->setHidden(true);
    }
}

// ---- Navigation menu

void ZelkViewController::menuButtonWasClicked(const Button& sender) {
    barButtonWasClicked(sender.tag());
}

void ZelkViewController::barButtonWasClicked(int tag) {
    const std::optional<JsonValue> settings = currentLocaleSettings();
    auto urlOf = [&](const char* key) { return stringIn(memberIn(settings, key), keys::menuEntryUrl); };
    switch (tag) {
        case 1:
            goToURL(urlOf(keys::productsButton));
            break;
        case 2:
            // The layout's "showMapSegue" on this button opens the store locator.
            break;
        case 3:
            goToURL(urlOf(keys::basketButton));
            break;
        case 4:
            showMoreMenu();
            break;
        case 5:
            goToURL(urlOf(keys::catalogueButton));
            break;
        case 6:
            goToURL(stringIn(settings, keys::host));
            break;
        default:
            zelkLog("error, no URL to go to!");
            break;
    }
}

void ZelkViewController::showMoreMenu() {
    std::shared_ptr<ActionSheet> sheet = viewFactory_.makeActionSheet();
    if (!sheet) {
        return;
    }
    sheet->setDelegate(this);
    int count = 0;
    if (const std::optional<JsonValue> items = memberIn(currentLocaleSettings(), keys::moreItems)) {
        for (const JsonValue& item : items->elements()) {
            sheet->addButtonWithTitle(item.stringMember(keys::menuEntryTitle).value_or(""));
            ++count;
        }
    }
    sheet->addButtonWithTitle(kCancelButtonTitle);
    sheet->setCancelButtonIndex(count);
    if (mainView_ == nullptr) {
        return;
    }
    const Rect webFrame = webView_ != nullptr ? webView_->frame() : Rect{};
    sheet->showFromRectInView(Rect{0, kMoreMenuAnchorBottom - webFrame.y, webFrame.width, webFrame.y},
                              *mainView_, true);
}

void ZelkViewController::actionSheetClickedButtonAtIndex(ActionSheet& sheet, int buttonIndex) {
    if (buttonIndex == sheet.cancelButtonIndex() || buttonIndex < 0) {
        return;
    }
    // Resolved against the settings of this moment: the locale may have changed while the menu was open.
    const std::optional<JsonValue> items = memberIn(currentLocaleSettings(), keys::moreItems);
    const std::optional<JsonValue> item =
        items ? items->element(static_cast<std::size_t>(buttonIndex)) : std::nullopt;
    goToURL(stringIn(item, keys::menuEntryUrl));
}

void ZelkViewController::prepareForSegue(const StoryboardSegue& segue, const std::any&) {
    if (segue.identifier != kShowMapSegue) {
        return;
    }
    ViewController* top = segue.destinationNavigation != nullptr
                              ? segue.destinationNavigation->topViewController()
                              : segue.destination;
    auto* mapScreen = dynamic_cast<MapScreenHandOver*>(top);
    if (mapScreen == nullptr) {
        return;
    }
    mapScreen->setStoreLocatorURL(stringIn(currentLocaleSettings(), keys::storeLocatorURL));
    mapScreen->setMainViewController(this);
}

void ZelkViewController::dismissViewControllerAnimated(bool animated) {
    screenHost_.dismissViewControllerAnimated(animated);
}

MapScreenView::BarTitles ZelkViewController::barTitles() const {
    auto textOf = [](const Label* label) { return label != nullptr ? label->text() : std::nullopt; };
    return MapScreenView::BarTitles{textOf(productsButtonLabel_), textOf(storesButtonLabel_),
                                    textOf(basketButtonLabel_), textOf(catalogueButtonLabel_),
                                    textOf(moreButtonLabel_)};
}

std::optional<std::string> ZelkViewController::basketBadgeText() const {
    return basketBadge_ ? std::optional<std::string>(basketBadge_->text()) : std::nullopt;
}

}  // namespace zelk
