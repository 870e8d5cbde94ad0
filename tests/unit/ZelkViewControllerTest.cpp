// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/unit/ZelkViewControllerFixture.h"

#include <gmock/gmock.h>

#include "storelocator/MapScreenHandOver.h"
#include "tests/fakes/FakeNavigationContainer.h"

namespace zelk::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs the shop screen's controller against fakes of the web view, cookie jar, run loop, overlay,
// bar and settings, and checks what reaches them. Most tests store a locale and its cookie, start
// the screen, feed it events such as ticks, load reports or presses, then read the recorded loads,
// notices and log lines. Settings and cookies have to be in place before the start, because set-up
// picks the locale and the first page from them. Time moves when a test advances the run loop, so
// limits can be checked a tenth of a second either side.
constexpr const char* kBasketScript = "$ && $.isReady && $.cookie('basketCount');";

// ---- Set-up

TEST_F(ZelkViewControllerTest, SetUpWithStoredLocaleLoadsItsStartPageInFirstLoadMode) {
    // The settings and the cookie go in before start(), which chooses the locale from both; stored
    // later, they would count only from a tick or a cookie report on.
    storeLocale("sv-SE");
    cookies.set("currentLocale", "sv-SE");
    start();

    EXPECT_EQ(screen->mode(), ZelkViewController::kModeFirstLoad);
    EXPECT_THAT(screen->search().currentSearchResults(), IsEmpty());
    EXPECT_EQ(screen->currentLocale(), "sv-SE");
    // ElementsAre with one address also proves that set-up loads the page once, not twice.
    EXPECT_THAT(webView.loads, ElementsAre("http://shop.example/sv-SE"));
    ASSERT_TRUE(chrome.barTitles);
    EXPECT_EQ(chrome.barTitles->products, "Products sv-SE");
    EXPECT_FALSE(chrome.noConnectionShown);
    EXPECT_EQ(screen->basketBadgeText(), "0");
    // A count of zero is kept as the text "0" but handed to the bar as no value, which hides the
    // badge.
    EXPECT_EQ(chrome.badgeCount, std::nullopt);
    // Set-up itself reports the hidden badge once, so tests that count these calls must take a
    // starting value first.
    EXPECT_EQ(chrome.badgeCountCalls, 1);
    // Every report of the layout reaches the screen.
    EXPECT_EQ(webView.events_, screen.get());
    EXPECT_EQ(searchField.delegate_, &screen->search());
    EXPECT_EQ(suggestionList.dataSource_, &screen->search());
}

TEST_F(ZelkViewControllerTest, SyncTicksComeEveryThreeSecondsFromSetUp) {
    storeLocale("sv-SE");
    start();

    // The steps meet each limit from below: nothing at 2.9 s, the first script at 3.0 s, still one
    // at 5.9 s, the second at 6.0 s, the third at 9.0 s.
    runLoop.advance(RunLoop::Seconds(2.9));
    EXPECT_TRUE(webView.scripts.empty());
    runLoop.advance(RunLoop::Seconds(0.1));
    ASSERT_EQ(webView.scripts.size(), 1u);
    EXPECT_EQ(webView.scripts[0].source, kBasketScript);
    runLoop.advance(RunLoop::Seconds(2.9));
    EXPECT_EQ(webView.scripts.size(), 1u);
    runLoop.advance(RunLoop::Seconds(0.1));
    EXPECT_EQ(webView.scripts.size(), 2u);
    // None of the earlier scripts has been answered by now, so a page that stays silent does not
    // hold up the next tick.
    runLoop.advance(RunLoop::Seconds(3.0));
    EXPECT_EQ(webView.scripts.size(), 3u);
}

TEST_F(ZelkViewControllerTest, OnlyUprightPortraitIsAccepted) {
    storeLocale("sv-SE");
    start();
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(1));
    // The values on both sides of 1 are tried, so a test for "not zero" or "at most two" in the
    // screen would fail here.
    for (int orientation : {0, 2, 3, 4, 5}) {
        EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(orientation)) << orientation;
    }
}

// ---- goToURL

TEST_F(ZelkViewControllerTest, GoToUrlLoadsOnlyAbsoluteHttpUrlsUnchanged) {
    // startBrowsing() leaves the screen in browsing mode with no loads recorded; the checks for
    // empty loads in this and later tests depend on that.
    startBrowsing();
    // The list covers a missing value, addresses without a scheme or host, raw spaces and
    // non-ASCII bytes, percent signs not followed by two hex digits, and schemes other than http
    // and https.
    const std::optional<std::string> refused[] = {
        std::nullopt,
        "",
        "not a url",
        "/p/123",
        "shop.example/p/123",
        "http:p/123",
        "http://",
        "http://shop example/",
        "http://shop.example/a b",
        "http://shop.example/%zz",
        "http://shop.example/search?q=%s",
        "http://shop.example/\xc3\xb6",
        "file:///etc/passwd",
        "javascript:alert(document.cookie)",
        "data:text/html,<script>alert(1)</script>",
        "ftp://shop.example/file",
    };
    for (const auto& url : refused) {
        screen->goToURL(url);
        EXPECT_THAT(webView.loads, IsEmpty()) << url.value_or("(nothing)");
        // Clearing after the check keeps one wrongly loaded address from failing each later round
        // as well.
        webView.loads.clear();
    }
    // A refused address is dropped without a trace in the mode: it does not count as a failed
    // load.
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeBrowsing);

    // %F6 is a well-formed escape although the byte alone is not valid UTF-8, so only the form of
    // an escape is judged. The capitals, the port and the fragment of the next address must also
    // arrive as written.
    screen->goToURL("http://shop.example/search?q=a%20b&x=%F6");
    screen->goToURL("HTTPS://Shop.Example:8443/p/1#top");
    EXPECT_THAT(webView.loads,
                ElementsAre("http://shop.example/search?q=a%20b&x=%F6", "HTTPS://Shop.Example:8443/p/1#top"));
}

// ---- Links handed over from outside (the command line, the desktop entry)

struct RecordingOpener : UrlOpener {
    // Keeps the address instead of opening it, so the test can see what would have gone to the
    // desktop's browser and in which order.
    void openURL(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

// A link belongs to the shop when scheme, host and port agree with the shop's. Capitals in the
// host and a written-out port 80 make no difference for http, while https on the same host already
// counts as another page.
TEST_F(ZelkViewControllerTest, AHandedOverLinkOfTheShopLoadsHereAndAnyOtherPageGoesToTheBrowser) {
    RecordingOpener opener;
    startBrowsing();
    screen->setUrlOpener(&opener);
    for (const char* url : {"http://SHOP.example:80/sv-SE/p/1", "https://shop.example/sv-SE/p/1",
                            "http://other.example/", "file:///etc/passwd"}) {
        screen->openLink(url);
    }
    EXPECT_THAT(webView.loads, ElementsAre("http://SHOP.example:80/sv-SE/p/1"));
    EXPECT_THAT(opener.opened, ElementsAre("https://shop.example/sv-SE/p/1", "http://other.example/"));
    // The file: link reaches neither the web view nor the opener; the log line is the one sign
    // that it was dropped.
    EXPECT_THAT(logSink.lines, ElementsAre("link not opened: file:///etc/passwd is no web page"));
}

// Before set-up the shop's host is not known yet: the link waits for it, and one of the shop's takes the
// start page's place.
TEST_F(ZelkViewControllerTest, ALinkHandedOverBeforeSetUpWaitsForTheSettings) {
    RecordingOpener opener;
    storeLocale("sv-SE");
    cookies.set("currentLocale", "sv-SE");
    // The callback gets the screen before set-up has run. Its parameter hides the fixture's member
    // of the same name, so the calls inside go to the screen being started.
    start([&](ZelkViewController& screen) {
        screen.setUrlOpener(&opener);
        screen.openLink("http://shop.example/sv-SE/p/2");
        EXPECT_THAT(webView.loads, IsEmpty());
    });
    // One load in all: the waiting link replaces the start page rather than following it, so the
    // start page is not fetched for nothing.
    EXPECT_THAT(webView.loads, ElementsAre("http://shop.example/sv-SE/p/2"));
    EXPECT_THAT(opener.opened, IsEmpty());

    // The first screen has to go before a second is started, and the loads are cleared because the
    // fake web view outlives the screen and would still hold the first link.
    screen.reset();
    webView.loads.clear();
    start([&](ZelkViewController& screen) {
        screen.setUrlOpener(&opener);
        screen.openLink("http://other.example/p/2");
    });
    // A waiting link to another host is passed to the opener once the settings are known, and the
    // start page is loaded as if no link had come.
    EXPECT_THAT(webView.loads, ElementsAre("http://shop.example/sv-SE"));
    EXPECT_THAT(opener.opened, ElementsAre("http://other.example/p/2"));
}

// ---- Locale choice and application

struct LocaleChoiceCase {
    // Also becomes the end of the test's name through the generator below, so it must be unique
    // and may hold only letters, digits and underscores.
    const char* name;
    std::vector<std::string> stored;
    // Empty means that no cookie is set at all, which is a different case from a cookie naming a
    // locale that is not stored.
    std::optional<std::string> cookie;
    LocaleInfo device;
    std::string chosen;
};

class ZelkViewControllerLocaleChoice : public ZelkViewControllerTest,
                                       public ::testing::WithParamInterface<LocaleChoiceCase> {};

// All three inputs are laid down before start(), since the choice is made during set-up; the
// cookie is skipped when the case has none.
TEST_P(ZelkViewControllerLocaleChoice, AtSetUp) {
    for (const std::string& code : GetParam().stored) {
        storeLocale(code);
    }
    if (GetParam().cookie) {
        cookies.set("currentLocale", *GetParam().cookie);
    }
    deviceLocale = GetParam().device;
    start();
    EXPECT_EQ(screen->currentLocale(), GetParam().chosen);
}

// The cases fix the order of choice: the cookie's locale if stored, else the device's if stored,
// else en-GB. With sv-SE stored, a cookie of xx-XX is passed over and a device of sv_SE gives
// sv-SE; with sv-SE and en-GB stored, a German device gives en-GB and not the first stored one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZelkViewControllerLocaleChoice,
    ::testing::Values(
        LocaleChoiceCase{"CookieStored", {"sv-SE", "fi-FI"}, "fi-FI", {"sv", "SE", "sv_SE"}, "fi-FI"},
        LocaleChoiceCase{
            "NoCookieDeviceStored", {"sv-SE", "fi-FI"}, std::nullopt, {"sv", "SE", "sv_SE"}, "sv-SE"},
        LocaleChoiceCase{"CookieNotStoredDeviceStored", {"sv-SE"}, "xx-XX", {"sv", "SE", "sv_SE"}, "sv-SE"},
        LocaleChoiceCase{"DeviceNotStored", {"sv-SE", "en-GB"}, std::nullopt, {"de", "DE", "de_DE"}, "en-GB"},
        // A device locale without a region never matches a stored code.
        LocaleChoiceCase{"DeviceWithoutRegion", {"sv-SE"}, std::nullopt, {"sv", "", "sv"}, "en-GB"},
        // The fallback is taken whether or not it is stored.
        LocaleChoiceCase{"NothingStored", {}, "sv-SE", {"sv", "SE", "sv_SE"}, "en-GB"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZelkViewControllerTest, FirstOfTwoLocaleCookiesWins) {
    storeLocale("sv-SE");
    storeLocale("fi-FI");
    // The two cookies share a name but differ in domain, so the jar holds both and the screen has
    // to decide. Both locales are stored, so either could be taken and only the order settles it.
    cookies.set("currentLocale", "fi-FI", "www.shop.example");
    cookies.set("currentLocale", "sv-SE", ".shop.example");
    start();
    EXPECT_EQ(screen->currentLocale(), "fi-FI");
}

TEST_F(ZelkViewControllerTest, NoStoredSettingsMeansNoConnectionModeWithLayoutTextsAndNoLoad) {
    start();

    EXPECT_EQ(screen->currentLocale(), "en-GB");
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeNoConnection);
    EXPECT_TRUE(chrome.noConnectionShown);
    EXPECT_THAT(webView.loads, IsEmpty());
    // The titles were never handed over, not even as empty ones, so the bar and the heading keep
    // the texts that the layout gave them.
    EXPECT_EQ(chrome.barTitles, std::nullopt);
    EXPECT_EQ(chrome.heading, "heading of the layout");

    // The bar has nothing to load either; "Try again" neither.
    for (int tag : {1, 3, 5, 6}) {
        screen->menuButtonWasClicked(tag);
    }
    // No settings requester has been set in this test, so "Try again" must also cope with having
    // nobody to ask.
    screen->tryAgain();
    EXPECT_THAT(webView.loads, IsEmpty());
}

// When the launch's settings request failed, "Try again" asks for the settings again, once at a time and
// behind the overlay, and sets the screen up for the locale when they have come; a failed request leaves
// the screen as it was, ready for the next try.
TEST_F(ZelkViewControllerTest, TryAgainWithoutSettingsRequestsThemAndSetsTheScreenUp) {
    // Each request is kept as its "ended" callback and not answered, so the test decides when it
    // ends and can press again while it runs.
    std::vector<std::function<void()>> requests;
    start();
    screen->setSettingsRequester([&](std::function<void()> ended) { requests.push_back(std::move(ended)); });

    screen->tryAgain();
    screen->tryAgain();  // while one runs
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(overlay.shown);

    // The callback carries no result. The screen learns whether the request worked by looking in
    // the stored settings, which are still empty here.
    requests.back()();  // failed: still nothing stored
    EXPECT_FALSE(overlay.shown);
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeNoConnection);
    EXPECT_THAT(webView.loads, IsEmpty());

    screen->tryAgain();
    ASSERT_EQ(requests.size(), 2u);
    // Settings and cookie must be stored before the callback runs, because the screen chooses its
    // locale and loads the start page from within it.
    storeLocale("sv-SE");
    cookies.set("currentLocale", "sv-SE");
    requests.back()();
    EXPECT_FALSE(overlay.shown);
    EXPECT_EQ(screen->currentLocale(), "sv-SE");
    EXPECT_EQ(chrome.barTitles->products, "Products sv-SE");
    EXPECT_THAT(webView.loads, ElementsAre("http://shop.example/sv-SE"));
    // The new settings alone do not end no-connection mode; the finished load does.
    webView.startLoad();
    webView.finishLoad();
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeBrowsing);

    // With settings, "Try again" loads the start page and asks for nothing.
    screen->tryAgain();
    EXPECT_EQ(requests.size(), 2u);
    // One load came with the settings and one from this last press.
    EXPECT_EQ(webView.loads.size(), 2u);
}

TEST_F(ZelkViewControllerTest, LocaleSwitchRelabelsEverythingWithoutReloadAndLaterPressesUseIt) {
    startBrowsing();
    storeLocale("fi-FI");
    // Counting restarts here so that the labels set at start-up are not mixed with those of the
    // switch.
    chrome.barTitlesCount = 0;

    // Changes the first cookie in place, which works because startBrowsing() stored the locale
    // cookie first; going through set() would report the change and run a tick of its own.
    cookies.stored.front().value = "fi-FI";  // written by the page, without a change report
    // The script gives no result on this tick, and the locale still changes: it is read from the
    // cookie jar, not from the page's answer.
    tick(std::nullopt);

    EXPECT_EQ(screen->currentLocale(), "fi-FI");
    EXPECT_EQ(chrome.barTitles,
              (BarTitles{"Products fi-FI", "Stores fi-FI", "Basket fi-FI", "Catalogue fi-FI", "More fi-FI"}));
    EXPECT_EQ(screen->barTitles(), chrome.barTitles);
    EXPECT_EQ(chrome.heading, "No connection fi-FI");
    EXPECT_EQ(chrome.text, "Check the network fi-FI");
    EXPECT_EQ(searchField.placeholder_, "Search fi-FI");
    EXPECT_THAT(webView.loads, IsEmpty());
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeBrowsing);

    // The same cookie again is no change: the labels are not touched.
    tick(std::nullopt);
    // The single call comes from the switch to fi-FI; the second tick finds the same locale and
    // adds none.
    EXPECT_EQ(chrome.barTitlesCount, 1);

    screen->menuButtonWasClicked(1);
    EXPECT_THAT(webView.loads, ElementsAre("http://other.example/fi-FI/products"));
}

// The app's own texts change language with the shop's labels: the language is set before the labels are.
TEST_F(ZelkViewControllerTest, AppLanguageFollowsTheLocaleApplied) {
    // Writes down each locale with the number of times the bar titles had been set by then, which
    // turns the order of two calls on different objects into one text that can be compared.
    struct RecordingLanguage : AppLanguage {
        void useLocale(const std::string& code) override {
            codes.push_back(code + "@" + std::to_string(titles));
        }
        std::vector<std::string> codes;
        // A reference to the fake's live counter, not a copy: the number has to be the one at the
        // moment of the call.
        const int& titles;
        explicit RecordingLanguage(const int& count) : titles(count) {}
    } language(chrome.barTitlesCount);
    storeLocale("sv-SE");
    storeLocale("fi-FI");
    cookies.set("currentLocale", "sv-SE");
    // The screen is put together by hand to pass the language as the last collaborator. The web
    // view, search field and suggestion list must be attached before viewDidLoad(), which does the
    // set-up.
    screen = std::make_unique<ZelkViewController>(
        ZelkViewController::Collaborators{runLoop, cookies, defaults, http, reader, overlay, chrome, host,
                                          deviceLocale, systemVersion, &language});
    screen->setWebView(&webView);
    screen->search().setSearchField(&searchField);
    screen->search().setSuggestionList(&suggestionList);
    screen->viewDidLoad();
    cookies.stored.front().value = "fi-FI";
    tick(std::nullopt);
    // "sv-SE@0" says the language came before any titles were set; "fi-FI@1" says it came after
    // the first set but before the second. Labels set first would give 1 and 2.
    EXPECT_THAT(language.codes, ElementsAre("sv-SE@0", "fi-FI@1"));
    // The language object is local to this test while the screen is the fixture's, so the screen
    // has to go first or it would be left with a dangling pointer.
    screen.reset();
}

TEST_F(ZelkViewControllerTest, LocaleLackingProductsButtonEntersNoConnectionModeAndKeepsLabels) {
    startBrowsing();
    storeLocaleWith("fi-FI", "productsButton", "");
    cookies.stored.front().value = "fi-FI";
    tick(std::nullopt);

    // The locale counts as changed even though its labels could not be applied. The old labels
    // stay as a whole, so the bar does not show a mixture of two languages.
    EXPECT_EQ(screen->currentLocale(), "fi-FI");
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeNoConnection);
    EXPECT_TRUE(chrome.noConnectionShown);
    EXPECT_EQ(chrome.barTitles->stores, "Stores sv-SE");
    EXPECT_EQ(chrome.heading, "No connection sv-SE");
}

TEST_F(ZelkViewControllerTest, AbsentValueClearsItsText) {
    storeLocaleWith("sv-SE", "moreButtonTitle", "");
    // This entry has an address but no title, so only its text is missing. Unlike a missing
    // products entry, that does not stop the other labels from being applied.
    storeLocaleWith("fi-FI", "basketButton", R"({"url": "http://shop.example/fi-FI/basket"})");
    cookies.set("currentLocale", "sv-SE");
    start();
    EXPECT_EQ(chrome.barTitles->more, std::nullopt);

    screen->setCurrentLocale("fi-FI");
    // Empty, and not the "Basket sv-SE" of the locale before: a text without a value is cleared,
    // not left standing.
    EXPECT_EQ(chrome.barTitles->basket, std::nullopt);
    EXPECT_EQ(chrome.barTitles->products, "Products fi-FI");
}

// ---- Basket count

struct TickCase {
    const char* name;
    // One script result for each tick, in order; an empty one stands for a script that gave no
    // result.
    std::vector<std::optional<std::string>> results;
    std::string text;  // the badge's text after the last tick
    bool hidden;
};

class ZelkViewControllerBasketTicks : public ZelkViewControllerTest,
                                      public ::testing::WithParamInterface<TickCase> {};

// The badge's text, the number given to the bar and the last basket count are three outlets for
// one value, so all are checked after the same run of ticks.
TEST_P(ZelkViewControllerBasketTicks, Badge) {
    startBrowsing();
    for (const auto& result : GetParam().results) {
        tick(result);
    }
    EXPECT_EQ(screen->basketBadgeText(), GetParam().text);
    EXPECT_EQ(chrome.badgeCount,
              GetParam().hidden ? std::nullopt : std::optional(std::stoi(GetParam().text)));
    EXPECT_EQ(LastBasketCount::value(), std::stoi(GetParam().text));
}

// Answers are read like a leading number: spaces and a sign are allowed, and "12 items" gives 12.
// Text without a number leaves the count as it was, so 4 survives "abc", no result and an empty
// text. 99999999999 is held at 2147483647, the largest 32-bit int. The script yields "false" while
// the page's isReady is false, so that too must not change the count.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZelkViewControllerBasketTicks,
    ::testing::Values(TickCase{"Three", {"3"}, "3", false},
                      TickCase{"ThreeThreeZero", {"3", "3", "0"}, "0", true},
                      TickCase{"DigitsThenText", {"12 items"}, "12", false},
                      TickCase{"LeadingSpaceAndSign", {" \t+7"}, "7", false},
                      TickCase{"Letters", {"abc"}, "0", true}, TickCase{"ScriptFalse", {"false"}, "0", true},
                      TickCase{"Nothing", {std::nullopt}, "0", true},
                      TickCase{"LettersKeepCount", {"4", "abc", std::nullopt, ""}, "4", false},
                      TickCase{"Negative", {"-1"}, "-1", false},
                      TickCase{"BeyondRange", {"99999999999"}, "2147483647", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZelkViewControllerTest, RepeatedCountLeavesTheBadgeUntouched) {
    startBrowsing();
    tick("3");
    // Set-up and the first tick have already made calls, so only the difference from here is
    // meaningful.
    const int calls = chrome.badgeCountCalls;
    tick("3");
    EXPECT_EQ(chrome.badgeCountCalls, calls);
    EXPECT_EQ(chrome.badgeCount, 3);
    tick("0");
    tick("0");
    // Going from 3 to 0 is one call, and the second 0 is none; going through zero is treated like
    // any other change.
    EXPECT_EQ(chrome.badgeCountCalls, calls + 1);
    EXPECT_EQ(chrome.badgeCount, std::nullopt);
}

TEST_F(ZelkViewControllerTest, CookieChangeRunsAnExtraTickAtOnce) {
    startBrowsing();
    storeLocale("fi-FI");

    // Only the cookies the screen reads are worth a tick; a session cookie changes often and must
    // not set off a script each time.
    cookies.set("sessionId", "abc");
    EXPECT_THAT(webView.scripts, IsEmpty());

    cookies.set("basketCount", "2");
    ASSERT_EQ(webView.scripts.size(), 1u);
    EXPECT_EQ(webView.scripts[0].source, kBasketScript);
    webView.answerScript("2");
    EXPECT_EQ(screen->basketBadgeText(), "2");
    EXPECT_EQ(chrome.badgeCount, 2);

    cookies.set("currentLocale", "fi-FI");
    ASSERT_EQ(webView.scripts.size(), 2u);
    webView.answerScript("2");
    EXPECT_EQ(screen->currentLocale(), "fi-FI");
    EXPECT_EQ(chrome.barTitles->products, "Products fi-FI");

    // The timer goes on as before: its first tick is still due at 3.0 s.
    EXPECT_EQ(runLoop.repeatingTimers(), 1u);
    // Two scripts came from the cookies and this third one from the timer. Had a cookie change
    // restarted the timer, or added a second one, the count would differ.
    runLoop.advance(RunLoop::Seconds(3.0));
    EXPECT_EQ(webView.scripts.size(), 3u);
}

TEST_F(ZelkViewControllerTest, AnswerAfterTheScreenHasGoneIsIgnored) {
    startBrowsing();
    runLoop.advance(RunLoop::Seconds(3.0));
    // Makes sure a script really is waiting; without one the rest of the test would prove nothing.
    ASSERT_EQ(webView.unansweredScripts(), 1u);
    screen.reset();
    // The web view still delivers the answer to the callback it was given, so that callback must
    // notice that the screen has gone before it touches it.
    EXPECT_TRUE(webView.answerScript("5"));
    EXPECT_EQ(LastBasketCount::value(), 0);
    // A timer left running would call into the destroyed screen three seconds later.
    EXPECT_EQ(runLoop.repeatingTimers(), 0u);
    cookies.set("basketCount", "6");  // no observer left to call
}

// ---- Page loading

TEST_F(ZelkViewControllerTest, OverlappingLoadsKeepTheOverlayUntilTheLastFinish) {
    storeLocale("sv-SE");
    start();

    // Two loads overlap (the paired reports, as the screen hears them).
    screen->webViewDidStartLoad();
    screen->webViewDidStartLoad();
    EXPECT_TRUE(overlay.shown);
    EXPECT_EQ(screen->numPendingRequests(), 2u);
    // The count of running loads goes from 2 to 1 here, and the overlay and the mode wait for it
    // to reach 0.
    screen->webViewDidFinishLoad();
    EXPECT_TRUE(overlay.shown);
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeFirstLoad);
    screen->webViewDidFinishLoad();
    EXPECT_FALSE(overlay.shown);
    EXPECT_EQ(overlay.dismissCount, 1);
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeBrowsing);

    // In browsing mode only the overlay comes and goes.
    webView.startLoad();
    webView.finishLoad();
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeBrowsing);
    EXPECT_FALSE(overlay.shown);
    EXPECT_THAT(logSink.lines, IsEmpty());
}

TEST_F(ZelkViewControllerTest, FailureOfTheOnlyLoadShowsTheLocalisedNoConnectionView) {
    storeLocale("sv-SE");
    cookies.set("currentLocale", "sv-SE");
    start();

    webView.startLoad();
    // Given no kind and no address, the failure counts as a lost connection: the overlay goes and
    // the view's texts come from the applied locale.
    webView.failLoad("Could not connect: Connection refused");

    EXPECT_THAT(logSink.lines,
                ElementsAre("loading page failed. error: Could not connect: Connection refused"));
    EXPECT_FALSE(overlay.shown);
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeNoConnection);
    EXPECT_TRUE(chrome.noConnectionShown);
    EXPECT_EQ(chrome.heading, "No connection sv-SE");
    EXPECT_EQ(chrome.text, "Check the network sv-SE");
}

TEST_F(ZelkViewControllerTest, FailureWhileAnotherLoadRunsIsOnlyLogged) {
    storeLocale("sv-SE");
    start();

    screen->webViewDidStartLoad();
    screen->webViewDidStartLoad();
    // With two loads running the failure takes the count from 2 to 1, so the outcome is left to
    // the load still under way. Pages often cancel one load by starting another.
    screen->webViewDidFailLoadWithError(WebViewError{"Load cancelled"});
    EXPECT_EQ(logSink.lines.size(), 1u);
    EXPECT_TRUE(overlay.shown);
    screen->webViewDidFinishLoad();

    EXPECT_FALSE(overlay.shown);
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeBrowsing);
    EXPECT_FALSE(chrome.noConnectionShown);
    // Looks through the whole event log and not just the final state, so a view that was shown and
    // hidden again would be found.
    EXPECT_THAT(log.events, ::testing::Not(::testing::Contains("chrome.showNoConnection()")));
}

TEST_F(ZelkViewControllerTest, FinishedLoadEndsNoConnectionMode) {
    startBrowsing();
    webView.startLoad();
    webView.failLoad("timed out");
    ASSERT_EQ(screen->mode(), ZelkViewController::kModeNoConnection);

    screen->tryAgain();
    // The failure named no address, so the start page is loaded; a failure that names one has that
    // page loaded instead.
    EXPECT_THAT(webView.loads, ElementsAre("http://shop.example/sv-SE"));
    webView.startLoad();
    // Starting a load is no proof of a connection, so the view stays until the load has finished.
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeNoConnection);
    webView.finishLoad();

    EXPECT_EQ(screen->mode(), ZelkViewController::kModeBrowsing);
    EXPECT_FALSE(chrome.noConnectionShown);
}

TEST_F(ZelkViewControllerTest, FailureInSearchModeLeavesSearchModeFirst) {
    startBrowsing();
    searchField.tapDecorativeField();
    ASSERT_EQ(screen->mode(), ZelkViewController::kModeSearch);
    webView.startLoad();
    // Leaves only the events of the failure in the log, so that their exact order can be compared.
    log.clear();

    webView.failLoad("host not found");

    EXPECT_EQ(screen->mode(), ZelkViewController::kModeNoConnection);
    EXPECT_FALSE(screen->search().isSearchModeActive());
    EXPECT_FALSE(searchField.searchModeShown);
    // The search field has to leave search mode before the no-connection view appears, or the two
    // would be up together.
    EXPECT_THAT(log.events, ElementsAre("overlay.dismiss()", "searchField.setSearchModeShown(false)",
                                        "chrome.showNoConnection()"));
}

// A page that stalls: after five seconds the overlay offers Stop; stopping ends the load as a failed one,
// once, whatever the web view reports of it afterwards. The page shown before stays, with a notice.
TEST_F(ZelkViewControllerTest, StalledLoadCanBeStoppedAndEndsLikeAFailedOne) {
    startBrowsing();
    webView.startLoad();
    runLoop.advance(RunLoop::Seconds(4.9));
    // The overlay's stop is a callback that stays empty until Stop is offered, so testing it as a
    // truth value tells whether the button is there.
    EXPECT_FALSE(overlay.stop);
    runLoop.advance(RunLoop::Seconds(0.1));
    ASSERT_TRUE(overlay.stop);

    overlay.stop();
    EXPECT_EQ(webView.stopCount, 1);
    EXPECT_FALSE(overlay.shown);
    // Stopping settles the count at once and does not wait for the web view to confirm, which may
    // come late.
    EXPECT_EQ(screen->numPendingRequests(), 0u);
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeBrowsing);
    EXPECT_FALSE(chrome.noConnectionShown);
    EXPECT_THAT(chrome.notices, ElementsAre("Stopped"));
    EXPECT_THAT(logSink.lines, ElementsAre("loading page failed. error: the load was stopped"));

    // The engine's own report of the stopped load arrives afterwards. It must be dropped: counted
    // again it would end a load that is not there, and logged again it would give a second line
    // for one failure.
    webView.failLoad("Load request cancelled", WebViewError::Kind::cancelled);
    runLoop.advance(RunLoop::Seconds(5));
    EXPECT_EQ(screen->numPendingRequests(), 0u);
    EXPECT_EQ(logSink.lines.size(), 1u);

    // A load that ends in time is offered no Stop.
    webView.startLoad();
    runLoop.advance(RunLoop::Seconds(2));
    webView.finishLoad();
    // Twelve seconds after the start, well past the five. That the callback is empty also shows
    // that the offer made for the earlier load has been withdrawn.
    runLoop.advance(RunLoop::Seconds(10));
    EXPECT_FALSE(overlay.stop);
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeBrowsing);
    // Stopping with nothing loading does nothing.
    screen->stopLoading();
    EXPECT_EQ(webView.stopCount, 1);
    EXPECT_EQ(logSink.lines.size(), 1u);
}

// A redirect to a file: URL, say: the shop is not out of reach, so the page stays and a notice says why.
TEST_F(ZelkViewControllerTest, LoadRefusedByTheAppsRuleIsNoLostConnection) {
    startBrowsing();
    webView.startLoad();
    webView.failLoad("redirect to file:///etc/hostname refused", WebViewError::Kind::refused);

    EXPECT_FALSE(overlay.shown);
    EXPECT_EQ(screen->numPendingRequests(), 0u);
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeBrowsing);
    EXPECT_FALSE(chrome.noConnectionShown);
    EXPECT_THAT(chrome.notices, ElementsAre("This page cannot be opened in the app."));
    EXPECT_THAT(logSink.lines,
                ElementsAre("loading page failed. error: redirect to file:///etc/hostname refused"));
    // The page shown before is loaded again, once the report has been handled.
    EXPECT_EQ(webView.reloadCount, 0);
    // The reload is posted to the run loop and not made inside the failure report, so the web view
    // is not called back while it is still reporting.
    runLoop.runPosted();
    EXPECT_EQ(webView.reloadCount, 1);
    // Should that load be refused too, it is not loaded once more (it would go round for ever).
    webView.startLoad();
    webView.failLoad("redirect to data: refused", WebViewError::Kind::refused);
    runLoop.runPosted();
    EXPECT_EQ(webView.reloadCount, 1);
    // A load that finishes makes the one automatic reload available again, which is why the next
    // refusal brings the count to 2.
    webView.startLoad();
    webView.finishLoad();
    webView.startLoad();
    webView.failLoad("redirect to data: refused", WebViewError::Kind::refused);
    runLoop.runPosted();
    EXPECT_EQ(webView.reloadCount, 2);
}

// Before any page has been shown, a refused or stopped load leaves nothing to look at: the no-connection
// view, without a notice beside it, and "Try again" loads that page.
TEST_F(ZelkViewControllerTest, RefusedOrStoppedFirstLoadShowsTheNoConnectionView) {
    // Each round builds a new screen, so both kinds meet it in the state where no page has been
    // shown yet.
    for (const WebViewError::Kind kind : {WebViewError::Kind::refused, WebViewError::Kind::stopped}) {
        storeLocale("sv-SE");
        cookies.set("currentLocale", "sv-SE");
        start();
        chrome.notices.clear();
        webView.startLoad();
        if (kind == WebViewError::Kind::stopped) {
            screen->stopLoading();
        } else {
            // The refusal names the address that failed, and "Try again" below has to go back to
            // that one. The stopped load names none, so there the start page is expected.
            webView.failLoad("Not allowed to use restricted network port", kind, "http://shop.example:6000/");
        }
        EXPECT_EQ(screen->mode(), ZelkViewController::kModeNoConnection);
        EXPECT_TRUE(chrome.noConnectionShown);
        EXPECT_THAT(chrome.notices, IsEmpty());
        EXPECT_EQ(logSink.lines.size(), 1u);
        webView.loads.clear();
        screen->tryAgain();
        EXPECT_THAT(webView.loads,
                    ElementsAre(kind == WebViewError::Kind::stopped ? "http://shop.example/sv-SE"
                                                                    : "http://shop.example:6000/"));
        // The log outlives the screen; without this the second round would count the first round's
        // line too.
        logSink.lines.clear();
        screen.reset();
    }
}

// A link the user clicked that the app refuses says so; what a page's script or a server asks for is
// refused without a word (a redirect speaks when its load fails).
TEST_F(ZelkViewControllerTest, RefusedClickGivesANotice) {
    startBrowsing();
    // Going by the tests in this document, the three flags stand for a new window, a redirect and
    // a click by the user. The third case has no click, the fourth is a redirect that followed a
    // click, and the last is a click that is allowed; all three must stay silent.
    const struct {
        NavigationRequest request;
        bool notice;
    } cases[] = {
        {{"data:text/html,<p>x</p>", false, false, true}, true},
        {{"javascript:alert(1)", true, false, true}, true},
        {{"file:///etc/hostname", false, false, false}, false},
        {{"file:///etc/hostname", false, true, true}, false},
        {{"http://shop.example/sv-SE/help", false, false, true}, false},
    };
    for (const auto& c : cases) {
        chrome.notices.clear();
        screen->webViewDecideNavigation(c.request);
        EXPECT_EQ(chrome.notices.size(), c.notice ? 1u : 0u) << c.request.url;
    }
}

// The page's process ends (a crash, the out-of-memory killer): the page comes back by itself once; a second
// end within a minute says that the page stopped working, and "Try again" loads that page.
TEST_F(ZelkViewControllerTest, EndedWebProcessReloadsThePageOnceAMinute) {
    const std::string basket = "http://shop.example/sv-SE/basket";
    startBrowsing();

    webView.endProcess(basket);
    EXPECT_THAT(webView.loads, ElementsAre(basket));
    EXPECT_THAT(logSink.lines, ElementsAre("the web process ended; loading the page again: " + basket));
    webView.startLoad();
    webView.finishLoad();
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeBrowsing);
    EXPECT_FALSE(chrome.noConnectionShown);
    EXPECT_THAT(chrome.notices, IsEmpty());

    // Counted from the first end, the second comes at 59 s and so falls within the minute.
    runLoop.advance(RunLoop::Seconds(59));
    webView.loads.clear();
    webView.endProcess(basket);
    EXPECT_THAT(webView.loads, IsEmpty());
    EXPECT_EQ(logSink.lines.back(), "the web process ended again within a minute: " + basket);
    // Loading the page by itself again could go on without end if the page is what brings the
    // process down, so the second end waits for the user.
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeNoConnection);
    EXPECT_TRUE(chrome.noConnectionShown);
    EXPECT_EQ(chrome.heading, "The page stopped working");
    // A locale applied meanwhile keeps the cause's texts.
    tick(std::nullopt);
    // Applying a locale sets the view's texts again, so the screen has to remember why the view is
    // up and not fall back to the network texts.
    screen->applyLocale("sv-SE");
    EXPECT_EQ(chrome.heading, "The page stopped working");

    screen->tryAgain();
    EXPECT_THAT(webView.loads, ElementsAre(basket));
    webView.startLoad();
    webView.finishLoad();
    EXPECT_FALSE(chrome.noConnectionShown);

    // A network failure later speaks of the network again; a minute after, an end reloads once more.
    webView.startLoad();
    webView.failLoad("timed out", WebViewError::Kind::failed, "http://shop.example/sv-SE/help");
    EXPECT_EQ(chrome.heading, "No connection sv-SE");
    webView.loads.clear();
    screen->tryAgain();
    EXPECT_THAT(webView.loads, ElementsAre("http://shop.example/sv-SE/help"));
    webView.startLoad();
    webView.finishLoad();
    // 59 s and 2 s make 61 s since the first end, but only 2 s since the second. That the page is
    // loaded again shows that the minute runs from the last automatic reload, not from the last
    // end.
    runLoop.advance(RunLoop::Seconds(2));
    webView.loads.clear();
    webView.endProcess(basket);
    EXPECT_THAT(webView.loads, ElementsAre(basket));
}

// During a load the process's end ends the load, silently: no notice, no no-connection view, and what the
// engine reports of that load afterwards is dropped. Without a page yet, the start page is loaded.
TEST_F(ZelkViewControllerTest, WebProcessEndingDuringALoadLoadsThePageAgain) {
    // The second round passes no address, the case of a process that ended before any page was
    // there.
    for (const std::string page : {"http://shop.example/sv-SE/offers", ""}) {
        SCOPED_TRACE(page);
        logSink.lines.clear();
        // Each round starts with a new screen, so the end in the second round is not taken for a
        // repeat within the minute.
        startBrowsing();
        webView.startLoad();
        ASSERT_TRUE(overlay.shown);

        webView.endProcess(page);
        EXPECT_THAT(webView.loads, ElementsAre(page.empty() ? "http://shop.example/sv-SE" : page));
        EXPECT_FALSE(overlay.shown);
        EXPECT_EQ(screen->numPendingRequests(), 0u);
        // The engine's late word on the load that died with the process; the count is already 0
        // and must not be lowered again.
        webView.events_->webViewStoppedLoading();
        runLoop.advance(RunLoop::Seconds(1));
        webView.startLoad();
        // Exactly 1: the load cut off by the process's end is not still counted, and the late
        // report has not eaten the new one.
        EXPECT_EQ(screen->numPendingRequests(), 1u);
        webView.finishLoad();

        EXPECT_EQ(screen->mode(), ZelkViewController::kModeBrowsing);
        EXPECT_FALSE(chrome.noConnectionShown);
        EXPECT_THAT(chrome.notices, IsEmpty());
        EXPECT_EQ(logSink.lines.size(), 1u);
        screen.reset();
    }
}

TEST_F(ZelkViewControllerTest, DesktopLinkWithoutHandlerGivesANotice) {
    startBrowsing();
    // The screen only answers what is to be done with the link. Whether an app took it is learnt
    // later through the separate call below, and that call is what gives the notice.
    EXPECT_EQ(screen->webViewDecideNavigation(NavigationRequest{"tel:+4685554012", false, false, true}),
              NavigationDecision::openOnDesktop);
    screen->webViewCouldNotOpenOnDesktop("tel:+4685554012");
    EXPECT_THAT(chrome.notices, ElementsAre("No app on this computer opens this link."));
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeBrowsing);
    // A link given to the desktop starts no load here, so it must leave neither the count nor the
    // mode changed.
    EXPECT_EQ(screen->numPendingRequests(), 0u);
}

TEST_F(ZelkViewControllerTest, OnePressOpensOneDesktopApp) {
    startBrowsing();
    // The gesture number ties a request to one press of the user, so requests with the same number
    // come from the same press.
    auto click = [](std::uint64_t gesture) {
        NavigationRequest request{"mailto:service@shop.example?attach=/etc/passwd", false, false, true};
        request.gesture = gesture;
        return request;
    };
    std::vector<NavigationDecision> decided;
    for (int i = 0; i < 100; ++i) {
        decided.push_back(screen->webViewDecideNavigation(click(7)));
    }
    decided.push_back(screen->webViewDecideNavigation(click(8)));
    decided.push_back(screen->webViewDecideNavigation(click(8)));
    // Counts over a half-open range: entries 0 to 99 belong to press 7, entries 100 and 101 to
    // press 8.
    const auto opened = [&](std::size_t from, std::size_t to) {
        return std::count(decided.begin() + from, decided.begin() + to, NavigationDecision::openOnDesktop);
    };
    EXPECT_EQ(opened(0, 100), 1);
    EXPECT_EQ(decided.front(), NavigationDecision::openOnDesktop);
    EXPECT_EQ(opened(100, 102), 1) << "the next press opens the next one";
    // The 99 requests turned down after the first are refused silently; a notice for each would
    // flood the screen.
    EXPECT_TRUE(chrome.notices.empty());
}

TEST_F(ZelkViewControllerTest, RefusedNewWindowGivesANoticeAndKeepsThePage) {
    startBrowsing();
    NavigationRequest posted{"https://shop.example/pay", true, false, true};
    // Opening the address in this view or in the browser would lose the form data sent with it, so
    // the request is refused although the user clicked and the address is a plain https one.
    posted.withBody = true;
    NavigationRequest fromFrame{"https://shop.example/", true, false, true};
    fromFrame.fromAnotherOrigin = true;
    for (const NavigationRequest& request : {posted, fromFrame}) {
        chrome.notices.clear();
        EXPECT_EQ(screen->webViewDecideNavigation(request), NavigationDecision::refuse) << request.url;
        EXPECT_THAT(chrome.notices, ElementsAre("This page cannot be opened in the app.")) << request.url;
    }
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeBrowsing);
    EXPECT_EQ(screen->numPendingRequests(), 0u);
}

TEST_F(ZelkViewControllerTest, EndReportWithNoLoadRunningChangesNothing) {
    startBrowsing();
    // startBrowsing() has already ended a load, so the number of dismissals is compared with a
    // starting value.
    const int dismissals = overlay.dismissCount;

    screen->webViewDidFinishLoad();
    EXPECT_EQ(screen->numPendingRequests(), 0u);
    EXPECT_EQ(overlay.dismissCount, dismissals);
    // A late failure is still written to the log, but with no load running it may not bring up the
    // no-connection view over a page that works.
    screen->webViewDidFailLoadWithError(WebViewError{"late report"});
    EXPECT_EQ(screen->numPendingRequests(), 0u);
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeBrowsing);
    EXPECT_FALSE(chrome.noConnectionShown);
    EXPECT_THAT(logSink.lines, ElementsAre("loading page failed. error: late report"));
    // The web view's own stray ends do not even get that far.
    webView.finishLoad();
    webView.failLoad("stray");
    EXPECT_EQ(logSink.lines.size(), 1u);

    // The counter did not wrap: the next load still ends the overlay.
    webView.startLoad();
    webView.finishLoad();
    EXPECT_FALSE(overlay.shown);
    EXPECT_EQ(screen->numPendingRequests(), 0u);
}

// ---- Navigation menu

TEST_F(ZelkViewControllerTest, BarTagsLoadTheirEntriesAsStored) {
    startBrowsing();
    struct TagCase {
        int tag;
        std::vector<std::string> loads;
        std::vector<std::string> lines;
    };
    // Tag 2 neither loads nor logs: it is a known button, just not one that loads a page. The
    // numbers just outside the bar, 0, 7 and -1, each leave the error line. Tag 4 is missing
    // because it opens the menu, which has its own tests.
    const TagCase cases[] = {
        {1, {"http://other.example/sv-SE/products"}, {}},
        {2, {}, {}},
        {3, {"http://shop.example/sv-SE/basket"}, {}},
        {5, {"http://shop.example/sv-SE/catalogue"}, {}},
        {6, {"http://shop.example/sv-SE"}, {}},
        {0, {}, {"error, no URL to go to!"}},
        {7, {}, {"error, no URL to go to!"}},
        {-1, {}, {"error, no URL to go to!"}},
    };
    for (const TagCase& c : cases) {
        webView.loads.clear();
        logSink.lines.clear();
        screen->menuButtonWasClicked(c.tag);
        EXPECT_EQ(webView.loads, c.loads) << "tag " << c.tag;
        EXPECT_EQ(logSink.lines, c.lines) << "tag " << c.tag;
    }
    EXPECT_TRUE(chrome.menus.empty());
    EXPECT_TRUE(host.segues.empty());
}

TEST_F(ZelkViewControllerTest, EntryWithoutUrlLoadsNothing) {
    storeLocaleWith("sv-SE", "basketButton", R"({"title": "Basket"})");
    cookies.set("currentLocale", "sv-SE");
    start();
    webView.loads.clear();
    screen->menuButtonWasClicked(3);
    EXPECT_THAT(webView.loads, IsEmpty());
    // The button is known and only its address is missing, so the line about having no URL, kept
    // for unknown tags, is not written.
    EXPECT_THAT(logSink.lines, IsEmpty());
}

TEST_F(ZelkViewControllerTest, MoreMenuListsTheItemsThenCancel) {
    startBrowsing();
    screen->menuButtonWasClicked(4);

    ASSERT_EQ(chrome.menus.size(), 1u);
    EXPECT_THAT(chrome.menus[0].titles, ElementsAre("Offers sv-SE", "Help sv-SE", "About sv-SE", "Cancel"));
    // The three items take the indices 0 to 2, so Cancel, added last, is 3. Choosing 3 loads
    // nothing, and choosing 1 loads the second item.
    EXPECT_EQ(chrome.menus[0].cancelIndex, 3);

    chrome.choose(3);
    EXPECT_THAT(webView.loads, IsEmpty());
    chrome.choose(1);
    EXPECT_THAT(webView.loads, ElementsAre("http://shop.example/sv-SE/help"));
}

TEST_F(ZelkViewControllerTest, MoreMenuWithoutItemsHoldsOnlyCancel) {
    // No value, an empty list and a value of the wrong type are all treated as a menu without
    // items.
    for (const char* items : {"", "[]", R"("not a list")"}) {
        storeLocaleWith("sv-SE", "moreItems", items);
        cookies.set("currentLocale", "sv-SE");
        start();
        screen->menuButtonWasClicked(4);
        // An assertion that stops the test, because back() on an empty vector is undefined.
        ASSERT_FALSE(chrome.menus.empty());
        EXPECT_THAT(chrome.menus.back().titles, ElementsAre("Cancel")) << items;
        EXPECT_EQ(chrome.menus.back().cancelIndex, 0) << items;
    }
}

TEST_F(ZelkViewControllerTest, MoreMenuChoiceIsResolvedAgainstTheSettingsOfTheMoment) {
    startBrowsing();
    screen->menuButtonWasClicked(4);

    storeLocaleWith("sv-SE", "moreItems", R"([{"title": "Only", "url": "http://shop.example/only"}])");
    // Index 2 was a valid item when the menu opened, but the list now holds one entry. The index
    // must be checked against the new list, or it would read past its end.
    chrome.choose(2);
    EXPECT_THAT(webView.loads, IsEmpty());
    // The same open menu now gives the new first entry, which shows that no copy of the old list
    // is used.
    chrome.choose(0);
    EXPECT_THAT(webView.loads, ElementsAre("http://shop.example/only"));
}

// Is both a view controller, so that the navigation container can hold it, and a receiver of the
// hand-over, which is the side the screen has to find on it.
class FakeMapScreen : public ViewController, public MapScreenHandOver {
  public:
    void setStoreLocatorURL(const std::optional<std::string>& url) override { storeLocatorURL = url; }
    void setMainViewController(StoreLocatorHost* screen) override { mainViewController = screen; }
    std::optional<std::optional<std::string>> storeLocatorURL;  // outer: whether it was set at all
    StoreLocatorHost* mainViewController = nullptr;
};

TEST_F(ZelkViewControllerTest, MapSegueHandsOverTheDirectoryUrlAndTheScreen) {
    storeLocale("sv-SE");
    // fi-FI is stored without a store directory address, for the second half of the test.
    storeLocaleWith("fi-FI", "storeLocatorURL", "");
    cookies.set("currentLocale", "sv-SE");
    start();
    FakeMapScreen map;
    FakeNavigationContainer navigation;
    // The segue leads to the navigation container and not to the map itself, so the map must be in
    // the container before the segue is prepared.
    navigation.pushViewControllerAnimated(map, false);

    // Uses the same container with another segue name: the name decides, not the fact that a map
    // could be reached.
    screen->prepareForSegue(StoryboardSegue{"storeInfoSegue", &navigation, nullptr}, {});
    EXPECT_FALSE(map.storeLocatorURL);
    EXPECT_EQ(map.mainViewController, nullptr);

    screen->prepareForSegue(StoryboardSegue{"showMapSegue", &navigation, nullptr}, {});
    EXPECT_EQ(map.storeLocatorURL, std::optional<std::string>("http://shop.example/sv-SE/stores.json"));
    // The cast gives the address of the StoreLocatorHost part of the screen, which is the pointer
    // the map is handed.
    EXPECT_EQ(map.mainViewController, static_cast<StoreLocatorHost*>(screen.get()));

    screen->setCurrentLocale("fi-FI");
    FakeMapScreen second;
    // The container now holds both maps, and the hand-over has to reach the one pushed last.
    navigation.pushViewControllerAnimated(second, false);
    screen->prepareForSegue(StoryboardSegue{"showMapSegue", &navigation, nullptr}, {});
    // The outer optional must be filled before it is read. Filled outside and empty inside means
    // that the map was told there is no address, which differs from not having been told anything.
    ASSERT_TRUE(second.storeLocatorURL);
    EXPECT_EQ(*second.storeLocatorURL, std::nullopt);
    EXPECT_EQ(second.mainViewController, static_cast<StoreLocatorHost*>(screen.get()));
}

TEST_F(ZelkViewControllerTest, DismissalGoesToTheScreenHost) {
    startBrowsing();
    screen->dismissViewControllerAnimated(true);
    // The screen does not dismiss itself: it passes the request to its host once, with the
    // animation flag unchanged.
    EXPECT_THAT(host.dismissals, ElementsAre(true));
}

}  // namespace
}  // namespace zelk::testing
