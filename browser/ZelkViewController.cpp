// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/ZelkViewController.h"

#include <glib.h>

#include <chrono>
#include <utility>

#include "browser/IntegerScanner.h"
#include "browser/LastBasketCount.h"
#include "browser/LoadableUrl.h"
#include "browser/NavigationPolicy.h"
#include "browser/OpenedLink.h"
#include "platform/Log.h"
#include "platform/LoggableUrl.h"
#include "platform/Translation.h"
#include "settings/LocaleSettingsKeys.h"
#include "storelocator/MapScreenHandOver.h"

namespace zelk {

namespace {

// Runs the shop's browser screen and ties together the web view, the settings of the chosen
// locale, the two site cookies and the window's chrome. viewDidLoad() picks the locale, starts the
// first page and sets up the watch on the cookies. Raw engine reports pass through loadReports_
// and come back as paired starts and ends, which a counter turns into showing or dismissing the
// overlay and into changes of mode_. Menu entries, shop links and retries load through goToURL().
// Callbacks given to the web view, the overlay and the chrome reach the screen through a weak
// pointer.
constexpr const char* kLocaleCookie = "currentLocale";
constexpr const char* kBasketCountCookie = "basketCount";
// The last resort of setCurrentLocale(), taken without a check that settings exist for it; when
// they do not, applyLocale() shows the no-connection view.
constexpr const char* kFallbackLocale = "en-GB";
constexpr const char* kShowMapSegue = "showMapSegue";
constexpr const char* kCancelButtonTitle = "Cancel";
constexpr RunLoop::Seconds kSyncInterval{3.0};
// By gettext custom N_() only marks the text for translation. The lookup is done by _() when the
// notice is shown, so it follows the language of that moment.
constexpr const char* kNoDesktopHandlerNotice = N_("No app on this computer opens this link.");
constexpr const char* kRefusedLoadNotice = N_("This page cannot be opened in the app.");
constexpr const char* kStoppedNotice = N_("Stopped");
constexpr const char* kNoDownloadNotice = N_("Files cannot be downloaded in the app.");

// Passes a missing object on as a missing value, so lookups can be chained from the locale's
// settings down to a title or URL without a check at each step.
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
      chrome_(collaborators.chrome),
      screenHost_(collaborators.screenHost),
      deviceLocale_(std::move(collaborators.deviceLocale)),
      appLanguage_(collaborators.appLanguage),
      loadReports_(runLoop_, *this,
                   [this] {
                       // Looked up at the time of the call, since the screen may have no web view.
                       if (webView_ != nullptr) {
                           webView_->stopLoading();
                       }
                   }),
      self_(std::make_shared<ZelkViewController*>(this)),
      search_(std::make_unique<ZelkSearchController>(ZelkSearchController::Collaborators{
          *this, collaborators.runLoop, collaborators.httpClient, collaborators.jsonReader,
          std::move(collaborators.systemVersion)})) {}

ZelkViewController::~ZelkViewController() {
    // The timers and the cookie observer capture the bare this pointer, so they must be gone
    // before the screen is. Callbacks that hold a weak pointer to self_ need no such step, as they
    // find it expired.
    if (syncTimer_) {
        runLoop_.cancelTimer(*syncTimer_);
    }
    if (stopOfferTimer_) {
        runLoop_.cancelTimer(*stopOfferTimer_);
    }
    if (processEndTimer_) {
        runLoop_.cancelTimer(*processEndTimer_);
    }
    if (cookieObserver_) {
        cookieStorage_.removeChangeObserver(*cookieObserver_);
    }
    if (webView_ != nullptr) {
        webView_->setEvents(nullptr);
    }
}

// ---- Set-up

void ZelkViewController::viewDidLoad() {
    // The screen answers for every view of its layout that reports.
    if (webView_ != nullptr) {
        webView_->setEvents(this);
    }

    mode_ = kModeFirstLoad;
    search_->viewDidLoad();
    // The locale must be chosen before the start page is read, because currentLocaleSettings()
    // depends on it.
    setCurrentLocale(readCookieNatively(kLocaleCookie));
    const std::optional<std::string> startPage = stringIn(currentLocaleSettings(), keys::host);
    // Emptied as it is read, so a parked link is used once.
    std::optional<std::string> link = std::exchange(pendingLink_, std::nullopt);
    // A link to the shop's own site takes the place of the start page, so one load runs and not
    // two. With any other link the start page loads as usual and openLink() deals with the link.
    if (link && OpenedLink::target(*link, startPage) == OpenedLink::Target::window) {
        goToURL(link);
    } else {
        goToURL(startPage);
        if (link) {
            openLink(*link);
        }
    }
    setBadge("0", false);
    syncTimer_ = runLoop_.scheduleRepeatingTimer(kSyncInterval, [this] { syncAppState(); });

    // The site writes both cookies when the user acts; following the write at once spares the user up to
    // three seconds of stale badge and labels. The timer stays, for changes that come without a report.
    cookieObserver_ = cookieStorage_.addChangeObserver([this](const HttpCookie& cookie, bool) {
        // Other cookies are ignored, since each sync runs a script in the page.
        if (cookie.name == kBasketCountCookie || cookie.name == kLocaleCookie) {
            syncAppState();
        }
    });
}

void ZelkViewController::setBadge(const std::string& text, bool shown) {
    basketBadgeText_ = text;
    basketBadgeShown_ = shown;
    // A hidden badge reaches the chrome as nullopt, while its text stays in basketBadgeText_ for
    // the next comparison in finishSyncTick().
    chrome_.setBadgeCount(shown ? IntegerScanner::scanInt(text) : std::nullopt);
}

void ZelkViewController::goToURL(const std::optional<std::string>& url) {
    // A URL that the settings lack or that is not loadable is dropped without a notice, and page
    // and mode stay as they are. Callers can therefore pass on a settings lookup unchecked.
    if (!url || !LoadableUrl::isLoadable(*url) || webView_ == nullptr) {
        return;
    }
    zelkDebug("loading %s", loggableUrl(*url).c_str());
    webView_->loadRequest(*url);
}

void ZelkViewController::openLink(const std::string& url) {
    // While the mode is 0 the link is parked for viewDidLoad(), which takes it up once the locale
    // is known. A second link replaces the first.
    if (mode_ == 0) {
        pendingLink_ = url;
        return;
    }
    // Without a host setting no link matches the shop, so even a shop page goes to the desktop's
    // browser.
    switch (OpenedLink::target(url, stringIn(currentLocaleSettings(), keys::host))) {
        case OpenedLink::Target::window:
            goToURL(url);
            break;
        case OpenedLink::Target::browser:
            if (urlOpener_ != nullptr) {
                urlOpener_->openURL(url);
            }
            break;
        case OpenedLink::Target::nowhere:
            zelkLog("link not opened: %s is no web page", loggableUrl(url).c_str());
            break;
    }
}

bool ZelkViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == kInterfaceOrientationPortrait;
}

void ZelkViewController::tryAgain() {
    // The page that failed, when there was one; else the start page.
    if (LoadableUrl::isLoadable(failedPageUrl_) && currentLocaleSettings()) {
        goToURL(failedPageUrl_);
        return;
    }
    if (const std::optional<std::string> startPage = stringIn(currentLocaleSettings(), keys::host)) {
        goToURL(startPage);
        return;
    }
    // With no start page to be had, the settings themselves are requested. A second tap while that
    // request runs does nothing, so there is one request and one end at a time.
    if (!settingsRequester_ || settingsRequestRunning_) {
        return;
    }
    settingsRequestRunning_ = true;
    progressOverlay_.show();
    // The answer may come after the screen is gone; the weak pointer then fails to lock and
    // nothing happens.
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
    // The settings may have changed, so the locale is chosen afresh before the start page is read
    // from them.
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

// The completion runs before the return when there is no web view, and otherwise when the script's
// result is delivered. Callers must be ready for both orders.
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
            // An empty result counts as no cookie at all, so callers have a single case for
            // "nothing read".
            if (!result || result->empty()) {
                completion(std::nullopt);
            } else {
                completion(result);
            }
        });
}

// Takes the first code that has settings: the one given, then the device's, then the fallback.
// With no cookie on a device set to "de" and "CH", "de-CH" is tried, and without settings for it
// the choice is en-GB.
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
    // Stored before applyLocale() runs, because the no-connection texts set there are read through
    // currentLocale_.
    currentLocale_ = chosen;
    applyLocale(chosen);
}

void ZelkViewController::applyLocale(const std::string& code) {
    // The app's own texts change with the shop's labels, in the same moment.
    if (appLanguage_ != nullptr) {
        appLanguage_->useLocale(code);
    }
    const std::optional<JsonValue> settings = settingsStore_.settingsForLocale(code);
    const std::optional<JsonValue> products = memberIn(settings, keys::productsButton);
    // The products entry serves as the test for usable settings. Without it the bar titles and the
    // search placeholder keep their old values and the no-connection view comes up.
    if (!products || products->isNull()) {
        enterNoConnectionMode();
        return;
    }
    auto titleOf = [&](const char* key) { return stringIn(memberIn(settings, key), keys::menuEntryTitle); };
    barTitles_ = BarTitles{
        .products = titleOf(keys::productsButton),
        .stores = titleOf(keys::findStoresButton),
        .basket = titleOf(keys::basketButton),
        .catalogue = titleOf(keys::catalogueButton),
        .more = stringIn(settings, keys::moreButtonTitle),
    };
    chrome_.setBarTitles(*barTitles_);
    // Renewed with every change of locale, because enterNoConnectionModeFor() sets these texts
    // only when the cause changes.
    applyNoConnectionTexts();
    search_->setPlaceholder(stringIn(settings, keys::searchLabel));
}

void ZelkViewController::applyNoConnectionTexts() {
    if (noConnectionCause_ == NoConnectionCause::pageStopped) {
        // The shop's texts speak of the network, which is not what went wrong.
        chrome_.setNoConnectionTexts(std::string(_("The page stopped working")),
                                     std::string(_("The shop's page ended unexpectedly twice in a row.")));
        return;
    }
    const std::optional<JsonValue> settings = currentLocaleSettings();
    chrome_.setNoConnectionTexts(stringIn(settings, keys::errorTitle),
                                 stringIn(settings, keys::errorDescription));
}

// The basket count is asked of the page by script, so a tick ends in finishSyncTick() when the
// answer comes, not when this method returns.
void ZelkViewController::syncAppState() {
    const SyncTickMeter::Tick tick = tickMeter_ ? tickMeter_->tickStarted() : 0;
    std::weak_ptr<ZelkViewController*> weak = self_;
    readCookieUsingJavascript(kBasketCountCookie,
                              [weak, tick](const std::optional<std::string>& basketCount) {
                                  if (auto self = weak.lock()) {
                                      (*self)->finishSyncTick(basketCount);
                                      if ((*self)->tickMeter_) {
                                          (*self)->tickMeter_->tickFinished(tick);
                                      }
                                  }
                              });
    // Without a web view the completion has already run by now, so tickFinished() can come before
    // tickHandedOver() for the same tick.
    if (tickMeter_) {
        tickMeter_->tickHandedOver(tick);
    }
}

// Compares the page's count with the last one known to the process. From 0, a cookie of "2" stores
// 2 and shows the badge "2"; the same cookie on the next tick changes nothing; a cookie of "0"
// then stores 0 and hides the badge.
void ZelkViewController::finishSyncTick(const std::optional<std::string>& basketCount) {
    std::string text = basketBadgeText_;
    bool shown = basketBadgeShown_;
    if (basketCount) {
        // A text with no number at its start gives nullopt and leaves the stored count alone.
        if (const std::optional<int> count = IntegerScanner::scanInt(*basketCount);
            count && *count != LastBasketCount::value()) {
            LastBasketCount::set(*count);
            text = std::to_string(*count);
            shown = true;
        }
    }
    // Comes after the update above, which sets shown for any new count, zero included.
    if (LastBasketCount::value() == 0) {
        shown = false;
    }
    // Only a change reaches the chrome.
    if (text != basketBadgeText_ || shown != basketBadgeShown_) {
        setBadge(text, shown);
    }
    // Read from the cookie storage and not from the page, so a change of locale is followed even
    // when the script gave no count.
    const std::optional<std::string> locale = readCookieNatively(kLocaleCookie);
    if (locale && locale != currentLocale_) {
        setCurrentLocale(locale);
    }
}

// ---- Page loading

void ZelkViewController::webViewLoadStarted() {
    // The engine's four load reports go no further than loadReports_. The mode and
    // numPendingRequests_ follow only the paired calls it makes in return, so a missing or doubled
    // engine report does not upset the counter.
    loadReports_.loadStarted();
}

void ZelkViewController::webViewLoadFinished() {
    loadReports_.loadFinished();
}

void ZelkViewController::webViewLoadFailed(const WebViewError& error) {
    loadReports_.loadFailed(error);
}

void ZelkViewController::webViewStoppedLoading() {
    loadReports_.stoppedLoading();
}

NavigationDecision ZelkViewController::webViewDecideNavigation(const NavigationRequest& request) {
    const NavigationDecision decided = NavigationPolicy::decide(request);
    if (decided == NavigationDecision::openOnDesktop) {
        // One press opens one app: a click handler that clicks a hundred mailto: links, or a timer chain
        // after the click, gets the first.
        if (desktopGestureUsed_ == request.gesture) {
            // Refused without a notice, since the same press already had a link let through to the
            // desktop.
            return NavigationDecision::refuse;
        }
        // Noted only once the policy has agreed, so a refused link does not use up the press.
        desktopGestureUsed_ = request.gesture;
    } else if (decided == NavigationDecision::refuse && !request.redirect &&
               (request.newWindow || request.userGesture) && mode_ != kModeNoConnection) {
        // Nothing loads and the page stays as it was: the user should know the link did nothing. A redirect
        // says so when its load fails, and what a page's script asks for in its own frame is refused
        // quietly.
        chrome_.showNotice(_(kRefusedLoadNotice));
    }
    return decided;
}

void ZelkViewController::webViewRefusedDownload() {
    chrome_.showNotice(_(kNoDownloadNotice));
}

void ZelkViewController::webViewCouldNotOpenOnDesktop(const std::string&) {
    chrome_.showNotice(_(kNoDesktopHandlerNotice));
}

void ZelkViewController::webViewWebProcessEnded(const std::string& pageUrl) {
    // The loads that ran in the process are over; they are neither a network failure nor a refusal.
    loadReports_.abandon(WebViewError{"the web process ended", WebViewError::Kind::processEnded, pageUrl});
    // The pending timer is itself the record of an earlier end. The first end starts it and loads
    // the page again; a second one while it runs shows the no-connection view, which keeps a page
    // that brings the process down from being reloaded without end.
    if (processEndTimer_) {
        zelkLog("the web process ended again within a minute: %s", loggableUrl(pageUrl).c_str());
        // Kept for tryAgain(), which goes back to this page before it considers the start page.
        failedPageUrl_ = pageUrl;
        enterNoConnectionModeFor(NoConnectionCause::pageStopped);
        return;
    }
    processEndTimer_ = runLoop_.scheduleTimer(kProcessEndWindow, [this] { processEndTimer_.reset(); });
    zelkLog("the web process ended; loading the page again: %s", loggableUrl(pageUrl).c_str());
    if (LoadableUrl::isLoadable(pageUrl)) {
        goToURL(pageUrl);
    } else {
        goToURL(stringIn(currentLocaleSettings(), keys::host));
    }
}

void ZelkViewController::webViewDidStartLoad() {
    ++numPendingRequests_;
    progressOverlay_.show();
    // The first of several overlapping loads sets the timer and later ones share it, so the delay
    // counts from the first start.
    if (numPendingRequests_ == 1 && !stopOfferTimer_) {
        stopOfferTimer_ = runLoop_.scheduleTimer(kStopOfferDelay, [this] {
            stopOfferTimer_.reset();
            if (numPendingRequests_ == 0) {
                return;
            }
            // The button's callback may be kept longer than the screen lives, so it does not
            // capture this, unlike the timer, which the destructor cancels.
            std::weak_ptr<ZelkViewController*> weak = self_;
            progressOverlay_.showStopButton([weak] {
                if (auto self = weak.lock()) {
                    (*self)->stopLoading();
                }
            });
        });
    }
}

void ZelkViewController::loadsDidEnd() {
    // A load that ends before the delay is over must take the pending stop offer with it, or the
    // button would come up early in a later load.
    if (stopOfferTimer_) {
        runLoop_.cancelTimer(*stopOfferTimer_);
        stopOfferTimer_.reset();
    }
    // Reached once for a run of overlapping loads, when the counter falls to zero, whereas show()
    // is called at each start.
    progressOverlay_.dismiss();
}

void ZelkViewController::webViewDidFinishLoad() {
    // An end with no load running has nothing to end; counting it would wrap the counter and keep the
    // overlay for good.
    if (numPendingRequests_ == 0) {
        return;
    }
    zelkDebug("page load finished (%u running before)", static_cast<unsigned>(numPendingRequests_));
    // Only the last end acts. With two loads running, the first end takes the counter from 2 to 1
    // and returns; the second takes it to 0 and settles the overlay and the mode.
    if (--numPendingRequests_ != 0) {
        return;
    }
    loadsDidEnd();
    // From now on there is a page to fall back on, which webViewDidFailLoadWithError() checks
    // before it covers the screen.
    pageShown_ = true;
    // A load that finished breaks the chain of refusals, so a later refusal may bring the page
    // back again.
    reloadingAfterRefusal_ = false;
    // In search mode neither branch applies, so a page that finishes behind the search does not
    // end it.
    if (mode_ == kModeFirstLoad) {
        mode_ = kModeBrowsing;
    } else if (mode_ == kModeNoConnection) {
        exitNoConnectionMode();
    }
}

void ZelkViewController::webViewDidFailLoadWithError(const WebViewError& error) {
    // A load that ended with its process is told of in the process's own line, and what follows is decided
    // there.
    if (error.kind != WebViewError::Kind::processEnded) {
        zelkLog("loading page failed. error: %s", error.description.c_str());
    }
    if (numPendingRequests_ == 0) {
        return;
    }
    if (--numPendingRequests_ != 0) {
        return;
    }
    loadsDidEnd();
    if (error.kind == WebViewError::Kind::processEnded) {
        // This call comes from within abandon() in webViewWebProcessEnded(), which picks the next
        // page after it returns. The first load counts as over all the same, so the mode moves on
        // here.
        if (mode_ == kModeFirstLoad) {
            mode_ = kModeBrowsing;
        }
        return;
    }
    // False as long as no page has finished, or while the no-connection view is up. Refused and
    // stopped loads then drop through to the end of this method, like a network failure.
    const bool keepsThePage = pageShown_ && mode_ != kModeNoConnection;
    if (error.kind == WebViewError::Kind::refused && keepsThePage) {
        // A rule (the app's or the engine's) kept the page from going there: the shop is not out of reach.
        // The engine leaves the page that was shown on screen but no longer runs it (its scripts, links
        // and title are gone), so it is loaded again.
        chrome_.showNotice(_(kRefusedLoadNotice));
        if (reloadingAfterRefusal_) {
            return;  // the page itself was refused this time: loading it again would go round for ever
        }
        std::weak_ptr<ZelkViewController*> weak = self_;
        // Posted so that the reload starts on a later turn of the loop and not inside the failure
        // report being handled. Screen and web view are checked again because either may be gone
        // by then.
        runLoop_.post([weak] {
            if (auto self = weak.lock(); self && (*self)->webView_ != nullptr) {
                (*self)->reloadingAfterRefusal_ = (*self)->webView_->returnToShownPage();
            }
        });
        return;
    }
    if (error.kind == WebViewError::Kind::stopped && keepsThePage) {
        // The user stopped it: the page stays as far as it got, or the one before it.
        chrome_.showNotice(_(kStoppedNotice));
        return;
    }
    // Nothing to show (a start page refused or stopped, or the no-connection view already up).
    failedPageUrl_ = error.url;
    enterNoConnectionMode();
}

void ZelkViewController::stopLoading() {
    // The running loads end first, as stopped, through webViewDidFailLoadWithError(); the web view
    // is told to stop after that. With no load running nothing happens.
    loadReports_.stop("the load was stopped");
}

void ZelkViewController::enterNoConnectionMode() {
    enterNoConnectionModeFor(NoConnectionCause::network);
}

void ZelkViewController::enterNoConnectionModeFor(NoConnectionCause cause) {
    // Search is left before mode_ is set below, so the no-connection mode is what stays, whatever
    // leaving the search does to the mode.
    if (mode_ == kModeSearch) {
        search_->exitSearchMode();
    }
    if (cause != noConnectionCause_) {
        // Set before the texts are applied, since applyNoConnectionTexts() chooses between the
        // shop's texts and the app's own by this cause.
        noConnectionCause_ = cause;
        applyNoConnectionTexts();
    }
    mode_ = kModeNoConnection;
    chrome_.showNoConnection();
}

void ZelkViewController::exitNoConnectionMode() {
    mode_ = kModeBrowsing;
    // Forgotten once a page has loaded, so a later retry does not go back to an old failure.
    failedPageUrl_.clear();
    chrome_.hideNoConnection();
}

// ---- Navigation menu

void ZelkViewController::menuButtonWasClicked(int tag) {
    const std::optional<JsonValue> settings = currentLocaleSettings();
    // URLs are looked up at each tap, so they follow the locale. An entry missing from the
    // settings gives nullopt, which goToURL() ignores.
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
    std::vector<std::string> titles;
    if (const std::optional<JsonValue> items = memberIn(currentLocaleSettings(), keys::moreItems)) {
        for (const JsonValue& item : items->elements()) {
            // An item without a title still gets its row, because the row number is later used as
            // the index into the same list; leaving it out would shift the items after it.
            titles.push_back(item.stringMember(keys::menuEntryTitle).value_or(""));
        }
    }
    // Cancel follows the last item: three items take rows 0 to 2 and Cancel is 3. With no items it
    // is the only row, at 0.
    const int cancelIndex = static_cast<int>(titles.size());
    titles.emplace_back(kCancelButtonTitle);
    std::weak_ptr<ZelkViewController*> weak = self_;
    chrome_.showMoreMenu(titles, cancelIndex, [weak, cancelIndex](int index) {
        if (auto self = weak.lock()) {
            (*self)->actionSheetClickedButtonAtIndex(cancelIndex, index);
        }
    });
}

void ZelkViewController::actionSheetClickedButtonAtIndex(int cancelButtonIndex, int buttonIndex) {
    // Cancel has no entry in the settings list, and a negative index must not reach the cast to
    // std::size_t below, where it would become a huge number.
    if (buttonIndex == cancelButtonIndex || buttonIndex < 0) {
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
    // When the destination is a navigation controller, the screen to fill in is the one on top of
    // it.
    ViewController* top = segue.destinationNavigation != nullptr
                              ? segue.destinationNavigation->topViewController()
                              : segue.destination;
    // The cast gives null both for a missing screen and for one that takes no hand-over; either is
    // left as it is.
    auto* mapScreen = dynamic_cast<MapScreenHandOver*>(top);
    if (mapScreen == nullptr) {
        return;
    }
    mapScreen->setStoreLocatorURL(stringIn(currentLocaleSettings(), keys::storeLocatorURL));
    // Handed over as a plain pointer, which does not keep this screen alive.
    mapScreen->setMainViewController(this);
}

void ZelkViewController::dismissViewControllerAnimated(bool animated) {
    screenHost_.dismissViewControllerAnimated(animated);
}

std::optional<std::string> ZelkViewController::basketBadgeText() const {
    // The stored text is given even while the badge is hidden, so "0" can be returned with nothing
    // on view.
    return mode_ != 0 ? std::optional<std::string>(basketBadgeText_) : std::nullopt;
}

}  // namespace zelk
