/*
 * Runs search mode through the whole browser screen and checks what it does to the mode, the web
 * view, the views' event log and the HTTP requests. A tap goes in through bogusSearchBar, typing
 * and the keys through display and its bar, and the tests answer the requests by hand, in the
 * order they choose. A tap enters search mode only while browsing, a mode the screen reaches when
 * a page load has finished. Tests with settings of their own therefore store them, set the locale
 * cookie, start the screen and finish a load before they tap.
 */
#include <gmock/gmock.h>

#include "search/SuggestionRow.h"
#include "tests/unit/ZelkViewControllerFixture.h"

namespace zelk::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ZelkViewControllerSearchTest : public ZelkViewControllerTest {
  protected:
    // Browsing, then a tap on the decorative field.
    void startSearching() {
        // Leaves the "sv-SE" settings in use and the start page loaded, with the recorded loads
        // already cleared.
        startBrowsing();
        // The answer is false although the tap works: the decorative bar must not be edited
        // itself, and entering search mode is a side effect of the question.
        ASSERT_FALSE(screen->searchBarShouldBeginEditing(bogusSearchBar));
        ASSERT_EQ(screen->mode(), ZelkViewController::kModeSearch);
        log.clear();
    }

    // In sending order, so the expectations can compare the whole history of requests.
    std::vector<std::string> requestUrls() const {
        std::vector<std::string> urls;
        for (const auto& request : http.requests) {
            urls.push_back(request.url);
        }
        return urls;
    }

    // Puts comma-separated objects into the productList.byProduct array, where the screen looks
    // for suggestions.
    static std::string suggestions(const std::string& elements) {
        return R"({"productList": {"byProduct": [)" + elements + "]}}";
    }
};

TEST_F(ZelkViewControllerSearchTest, TapOnDecorativeFieldEntersSearchModeInOrder) {
    startBrowsing();
    // Nothing but the events of the tap may be in the log, because the order is checked in full
    // below.
    log.clear();

    EXPECT_FALSE(screen->searchBarShouldBeginEditing(bogusSearchBar));

    EXPECT_EQ(screen->mode(), ZelkViewController::kModeSearch);
    // The browsing views are hidden before the search bar appears. The bar is activated and
    // resized next and takes the keyboard last.
    EXPECT_THAT(log.events, ElementsAre("view1.setHidden(true)", "searchBarBackground.setHidden(true)",
                                        "logoButton.setHidden(true)", "searchBar.setHidden(false)",
                                        "searchDisplay.setActive(true, animated)", "searchBar.sizeToFit()",
                                        "searchBar.becomeFirstResponder()"));
    EXPECT_TRUE(display.bar.isFirstResponder);
    // The editable bar may edit; asking changes nothing.
    log.clear();
    EXPECT_TRUE(screen->searchBarShouldBeginEditing(display.bar));
    EXPECT_THAT(log.events, IsEmpty());
}

TEST_F(ZelkViewControllerSearchTest, TapInFirstLoadOrNoConnectionModeDoesNothing) {
    storeLocale("sv-SE");
    cookies.set("currentLocale", "sv-SE");
    // No load has started yet, so the screen is still in its first-load mode.
    start();
    log.clear();
    EXPECT_FALSE(screen->searchBarShouldBeginEditing(bogusSearchBar));
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeFirstLoad);

    // A load that starts and fails brings the screen into no-connection mode, the second mode in
    // which a tap has to be ignored.
    webView.startLoad();
    webView.failLoad("offline");
    // The failed load may change views as well; clearing here leaves the tap as the one possible
    // source of events.
    log.clear();
    EXPECT_FALSE(screen->searchBarShouldBeginEditing(bogusSearchBar));
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeNoConnection);
    EXPECT_THAT(log.events, IsEmpty());
}

TEST_F(ZelkViewControllerSearchTest, CancelLeavesSearchModeInOrderAndKeepsTextAndList) {
    startSearching();
    display.type("drill");
    http.respond(0, suggestions(R"({"productname": "Drill"})"));
    log.clear();

    screen->searchBarCancelButtonClicked(display.bar);

    EXPECT_EQ(screen->mode(), ZelkViewController::kModeBrowsing);
    // The search display closes and its bar is hidden before the browsing views come back, in the
    // same order in which they were hidden.
    EXPECT_THAT(log.events,
                ElementsAre("searchDisplay.setActive(false, animated)", "searchBar.setHidden(true)",
                            "view1.setHidden(false)", "searchBarBackground.setHidden(false)",
                            "logoButton.setHidden(false)"));
    EXPECT_EQ(display.bar.text(), "drill");
    EXPECT_EQ(screen->currentSearchResults().size(), 1u);
}

TEST_F(ZelkViewControllerSearchTest, EditingEndLeavesSearchModeOnlyWithoutResultsTable) {
    startSearching();
    screen->searchBarTextDidBeginEditing(display.bar);
    // Entering search mode sized the bar once, and the start of editing does so again.
    EXPECT_EQ(display.bar.sizeToFitCount, 2);

    // With the results table up, the end of editing keeps search mode, so a row can still be
    // picked. Without the table the same call leaves it at once, with no run loop involved.
    display.showResults();
    screen->searchBarTextDidEndEditing(display.bar);
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeSearch);

    display.hideResults();
    screen->searchBarTextDidEndEditing(display.bar);
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeBrowsing);
}

struct FullSearchCase {
    std::string text;
    std::optional<std::string> load;  // nothing: the key does nothing at all
};

// The minimum of three characters applies to the escaped text: "ö" turns into "%F6" and passes,
// "ab" has two characters and doesn't. The euro sign can't be encoded, so "50€" is refused
// whatever its length.
TEST_F(ZelkViewControllerSearchTest, SearchKeyLoadsTheSearchPageForLongEnoughEscapedText) {
    const FullSearchCase cases[] = {
        {"ab", std::nullopt},
        {"", std::nullopt},
        {"abc", "http://shop.example/sv-SE/search?q=abc"},
        {"a b", "http://shop.example/sv-SE/search?q=a%20b"},
        {"\xc3\xb6", "http://shop.example/sv-SE/search?q=%F6"},
        {"\xc3\xa5\xc3\xa4\xc3\xb6", "http://shop.example/sv-SE/search?q=%E5%E4%F6"},
        {"a&b=c", "http://shop.example/sv-SE/search?q=a&b=c"},
        {"50\xe2\x82\xac", std::nullopt},  // the euro sign has no ISO-8859-1 byte
    };
    startBrowsing();
    for (const FullSearchCase& c : cases) {
        // Each round needs a fresh tap, since the round before ended in browsing mode, through the
        // key or through the cancel below.
        ASSERT_FALSE(screen->searchBarShouldBeginEditing(bogusSearchBar));
        webView.loads.clear();
        // Set directly, so no change of text is reported and no suggestions are requested.
        display.bar.text_ = c.text;

        screen->searchBarSearchButtonClicked(display.bar);

        if (c.load) {
            EXPECT_THAT(webView.loads, ElementsAre(*c.load)) << c.text;
            EXPECT_EQ(screen->mode(), ZelkViewController::kModeBrowsing) << c.text;
        } else {
            EXPECT_THAT(webView.loads, IsEmpty()) << c.text;
            EXPECT_EQ(screen->mode(), ZelkViewController::kModeSearch) << c.text;
            // The display must still be active: a refused search leaves everything open for the
            // user to type on.
            EXPECT_TRUE(display.isActive()) << c.text;
            screen->searchBarCancelButtonClicked(display.bar);
        }
    }
    EXPECT_THAT(logSink.lines, IsEmpty());
}

TEST_F(ZelkViewControllerSearchTest, EveryPlaceholderOfTheTemplateIsReplaced) {
    // The value is JSON text, so the quotes inside the raw string are part of it. The settings and
    // the cookie have to be in place before start().
    storeLocaleWith("sv-SE", "searchURL", R"("http://shop.example/search?q=%s&alt=%s")");
    cookies.set("currentLocale", "sv-SE");
    start();
    webView.startLoad();
    webView.finishLoad();
    // Drops the load of the start page, so that the search page is the one load left to compare.
    webView.loads.clear();
    screen->searchBarShouldBeginEditing(bogusSearchBar);
    display.bar.text_ = "a b";

    screen->searchBarSearchButtonClicked(display.bar);

    EXPECT_THAT(webView.loads, ElementsAre("http://shop.example/search?q=a%20b&alt=a%20b"));
}

TEST_F(ZelkViewControllerSearchTest, WithoutSearchUrlNothingLoadsButSearchModeIsLeft) {
    // An empty value makes storeLocaleWith() leave the member out altogether.
    storeLocaleWith("sv-SE", "searchURL", "");
    cookies.set("currentLocale", "sv-SE");
    start();
    webView.startLoad();
    webView.finishLoad();
    webView.loads.clear();
    screen->searchBarShouldBeginEditing(bogusSearchBar);
    display.bar.text_ = "drill";

    screen->searchBarSearchButtonClicked(display.bar);

    EXPECT_THAT(webView.loads, IsEmpty());
    // Having no search URL doesn't keep the user in search mode, unlike text that is too short.
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeBrowsing);
}

TEST_F(ZelkViewControllerSearchTest, TypingAsksForSuggestionsFromThreeCharacters) {
    startSearching();
    display.type("dri");
    // One suggestion has to be there first, or the empty lists expected below would prove nothing.
    http.respond(0, suggestions(R"({"productname": "Drill"})"));
    ASSERT_EQ(screen->currentSearchResults().size(), 1u);

    struct Step {
        std::string text;
        std::size_t requests;  // sent so far
    };
    // The running total starts at 1 for the "dri" above. Two characters add nothing, and the
    // repeated "dri" is sent again.
    const Step steps[] = {{"d", 1},
                          {"dr", 1},
                          {"dri", 2},
                          {"dr", 2},
                          // Counted in UTF-16 code units: "öl" is two, "ö l" three.
                          {"\xc3\xb6l", 2},
                          {"\xc3\xb6 l", 3}};
    for (const Step& step : steps) {
        EXPECT_TRUE(display.type(step.text));
        EXPECT_THAT(screen->currentSearchResults(), IsEmpty()) << step.text;
        EXPECT_EQ(http.asynchronousCount(), step.requests) << step.text;
    }
    // The last URL is escaped twice: the space becomes "%20" and then "%2520", and the bytes C3 B6
    // of "ö" become "%25C3%25B6".
    EXPECT_THAT(requestUrls(), ElementsAre("http://shop.example/sv-SE/suggest?q=dri",
                                           "http://shop.example/sv-SE/suggest?q=dri",
                                           "http://shop.example/sv-SE/suggest?q=%25C3%25B6%2520l"));
}

TEST_F(ZelkViewControllerSearchTest, WithoutAutosuggestUrlNothingIsSent) {
    storeLocaleWith("sv-SE", "autosuggestURL", "");
    cookies.set("currentLocale", "sv-SE");
    start();
    // Typed without a tap or a page load before it; the text is long enough that the absent URL
    // alone explains why nothing is sent.
    EXPECT_TRUE(display.type("drill"));
    EXPECT_TRUE(http.requests.empty());
}

TEST_F(ZelkViewControllerSearchTest, ResponseReplacesTheListAndReloadsTheTable) {
    startSearching();
    display.type("ham");
    // The number of reloads before the answer; the answer must add exactly one.
    const int reloads = display.table.reloadCount;

    http.respond(0, suggestions(R"({"productname": "Claw Hammer", "price": "99 kr", "onsale": "true",
                                     "href": "/p/1"},
                                    {"productname": "Saw", "price": "149 kr"})"));

    EXPECT_EQ(display.table.reloadCount, reloads + 1);
    const std::vector<TableViewCell> rows = display.table.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].reuseIdentifier, "searchResultCell");
    EXPECT_EQ(rows[0].text, "Claw Hammer");
    // The match ignores case and starts at position 5 of "Claw Hammer", for the three letters
    // typed.
    EXPECT_EQ(rows[0].textHighlight, (TextHighlight{5, 3, Color{0, 0.6, 0.96, 1}}));
    EXPECT_EQ(rows[0].textFontSize, 14);
    EXPECT_EQ(rows[0].detailText, "99 kr");
    // The price of an article on sale is red; the second row, without an onsale member, has a
    // black one.
    EXPECT_EQ(rows[0].detailTextColor, (Color{1, 0, 0, 1}));
    EXPECT_EQ(rows[1].text, "Saw");
    EXPECT_EQ(rows[1].textHighlight, std::nullopt);
    EXPECT_EQ(rows[1].detailTextColor, (Color{0, 0, 0, 1}));
    EXPECT_THAT(logSink.lines, IsEmpty());

    // Drawn with the text of the moment of drawing.
    display.bar.text_ = "saw";
    EXPECT_EQ(display.table.rows()[1].textHighlight, (TextHighlight{0, 3, kHighlightColor}));
}

TEST_F(ZelkViewControllerSearchTest, OlderSystemDrawsNamesPlain) {
    // Read when start() creates the screen, so it has to change before startSearching().
    systemVersion = "5.1.1";
    startSearching();
    display.type("ham");
    http.respond(0, suggestions(R"({"productname": "Claw Hammer"})"));
    ASSERT_EQ(display.table.rows().size(), 1u);
    EXPECT_EQ(display.table.rows()[0].textHighlight, std::nullopt);
}

TEST_F(ZelkViewControllerSearchTest, UnusableResponsesAreLoggedAndLeaveTheList) {
    startSearching();
    display.type("dri");
    display.type("dril");
    display.type("drill");
    display.type("drills");
    ASSERT_EQ(http.asynchronousCount(), 4u);
    // This good answer sets up the list that the three unusable ones after it must leave alone.
    http.respond(0, suggestions(R"({"productname": "Drill"})"));
    const int reloads = display.table.reloadCount;

    // The JSON parses but has no byProduct array, so the log gets the body and then the message.
    http.respond(1, R"({"productList": {}})");
    EXPECT_THAT(logSink.lines, ElementsAre(R"({"productList": {}})",
                                           "couldn't parse autosuggest service response for some reason."));

    logSink.lines.clear();
    // The body isn't JSON, so the log gets it together with the parser's complaint.
    http.respond(2, "<html>Internal Server Error</html>", 500);
    ASSERT_EQ(logSink.lines.size(), 2u);
    EXPECT_EQ(logSink.lines[0], "<html>Internal Server Error</html>");
    EXPECT_THAT(logSink.lines[1], ::testing::StartsWith("JSON parse error: "));

    logSink.lines.clear();
    // Without an answer there is no body, and a single line gives the reason.
    http.fail(3, "Could not connect to shop.example: Connection refused");
    EXPECT_THAT(logSink.lines, ElementsAre("an error occured when calling autosuggest service: Could not "
                                           "connect to shop.example: Connection refused"));

    ASSERT_EQ(screen->currentSearchResults().size(), 1u);
    EXPECT_EQ(display.table.rows()[0].text, "Drill");
    EXPECT_EQ(display.table.reloadCount, reloads);
}

TEST_F(ZelkViewControllerSearchTest, LastArrivingResponseFillsTheList) {
    startSearching();
    display.type("dri");
    display.type("dril");
    ASSERT_EQ(http.asynchronousCount(), 2u);

    http.respond(1, suggestions(R"({"productname": "Drill bit"})"));
    // The older request is answered last and wins: its two rows replace "Drill bit", although the
    // text is "dril" by now.
    http.respond(0, suggestions(R"({"productname": "Drink"}, {"productname": "Drip tray"})"));

    ASSERT_EQ(screen->currentSearchResults().size(), 2u);
    EXPECT_EQ(display.table.rows()[0].text, "Drink");
}

TEST_F(ZelkViewControllerSearchTest, ResponseAfterSearchModeWasLeftStillFillsTheList) {
    startSearching();
    display.type("dri");
    screen->searchBarCancelButtonClicked(display.bar);
    const int reloads = display.table.reloadCount;

    // The request outlives search mode. Its answer updates the suggestions and reloads the table,
    // and the screen stays in browsing mode.
    http.respond(0, suggestions(R"({"productname": "Drill"})"));

    EXPECT_EQ(screen->currentSearchResults().size(), 1u);
    EXPECT_EQ(display.table.reloadCount, reloads + 1);
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeBrowsing);
}

TEST_F(ZelkViewControllerSearchTest, ResponseAfterTheScreenHasGoneIsIgnored) {
    startSearching();
    display.type("dri");
    // Destroys the screen while its request is open; the answer below arrives with no screen to
    // receive it.
    screen.reset();
    http.respond(0, suggestions(R"({"productname": "Drill"})"));
    // Zero covers the typing as well as the late answer: neither has reloaded the table.
    EXPECT_EQ(display.table.reloadCount, 0);
}

TEST_F(ZelkViewControllerSearchTest, ChoosingARowLoadsTheProductPageAndLeavesSearchMode) {
    startSearching();
    display.type("dri");
    http.respond(0, suggestions(R"({"productname": "Drill", "href": "/p/123"}, {"productname": "Drink"},
                                    {"productname": "Drip", "href": null})"));
    display.showResults();

    // Rows 1 and 2 have no usable href and there is no row 7, so these selections change nothing.
    display.table.select(1);
    display.table.select(2);
    display.table.select(7);
    EXPECT_THAT(webView.loads, IsEmpty());
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeSearch);
    EXPECT_EQ(screen->currentSearchResults().size(), 3u);

    display.table.select(0);
    EXPECT_THAT(webView.loads, ElementsAre("http://shop.example/sv-SE/p/123"));
    EXPECT_EQ(screen->mode(), ZelkViewController::kModeBrowsing);
    EXPECT_TRUE(display.bar.isHidden());
}

}  // namespace
}  // namespace zelk::testing
