// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/ZelkSearchController.h"

#include <gmock/gmock.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/simdjson/SimdJsonReader.h"
#include "search/SuggestionRow.h"
#include "tests/fakes/CapturingLogSink.h"
#include "tests/fakes/FakeHttpClient.h"
#include "tests/fakes/FakeRunLoop.h"
#include "tests/fakes/FakeSearchViews.h"

namespace zelk::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The modes of the fake host. A tap may start a search from kBrowsing alone, so kFirstLoad and
// kNoConnection serve as the modes in which it has to be ignored.
constexpr int kFirstLoad = 1;
constexpr int kBrowsing = 2;
constexpr int kSearch = 3;
constexpr int kNoConnection = 4;

// The screen search mode runs on: its mode, its locale settings and the pages it was asked to load.
class FakeSearchHost : public SearchScreenHost {
  public:
    // True in one mode of the four, so a host already in search mode, loading or offline answers
    // false.
    bool isBrowsing() const override { return mode == kBrowsing; }
    void searchModeDidBegin() override {
        mode = kSearch;
        record("host.searchModeDidBegin()");
    }
    void searchModeDidEnd() override {
        mode = kBrowsing;
        record("host.searchModeDidEnd()");
    }
    std::optional<JsonValue> currentLocaleSettings() const override { return settings; }
    // A call without a URL leaves no trace in loads. A test that finds loads empty therefore can't
    // tell such a call from no call at all.
    void goToURL(const std::optional<std::string>& url) override {
        if (url) {
            loads.push_back(*url);
        }
    }

    // The null check lets a host work without a log; the fixture attaches one in its constructor.
    void record(const std::string& event) {
        if (log != nullptr) {
            log->events.push_back(event);
        }
    }

    // Borrowed, not owned: it points to the fixture's log, which is declared before the host and
    // so outlives it.
    EventLog* log = nullptr;
    int mode = kBrowsing;
    // Empty until useSettings() fills it, which the fixture's constructor does before a test body
    // runs.
    std::optional<JsonValue> settings;
    std::vector<std::string> loads;
};

class ZelkSearchControllerTest : public ::testing::Test {
  protected:
    // The host, the field and the list write to one log, so a test can check the order of events
    // across the three objects with a single ElementsAre. The default settings give the host a
    // path, "/sv-SE", which shows up in the product URLs built from it.
    ZelkSearchControllerTest() {
        host.log = &log;
        field.log = &log;
        list.log = &log;
        useSettings(R"({"host": "http://shop.example/sv-SE",
                        "autosuggestURL": "http://shop.example/sv-SE/suggest?q=",
                        "searchURL": "http://shop.example/sv-SE/search?q=%s"})");
    }

    // Replaces the settings as a whole: a member left out of json is absent afterwards, not
    // inherited from the defaults. On a parse error the assertion leaves just this helper, so the
    // test is marked as failed but carries on with the previous settings.
    void useSettings(const std::string& json) {
        JsonParseResult parsed = reader.parse(json);
        ASSERT_TRUE(parsed.value) << parsed.error;
        host.settings = parsed.value;
    }

    // Builds the controller from the fixture's current members, so a test that needs another
    // systemVersion must change it before this call. Both views are attached before viewDidLoad()
    // runs, and the controller gets plain pointers to them.
    ZelkSearchController& start() {
        search = std::make_unique<ZelkSearchController>(
            ZelkSearchController::Collaborators{.host = host,
                                                .runLoop = runLoop,
                                                .httpClient = http,
                                                .jsonReader = reader,
                                                .systemVersion = systemVersion});
        search->setSearchField(&field);
        search->setSuggestionList(&list);
        search->viewDidLoad();
        return *search;
    }

    // Browsing, then a tap on the decorative field.
    void startSearching() {
        // After this the controller is in search mode with an empty log, so the events of entering
        // don't show up in the expectations of the test that follows.
        start();
        field.tapDecorativeField();
        ASSERT_EQ(host.mode, kSearch);
        log.clear();
    }

    // URLs in the order in which the requests were recorded; the same positions serve as the index
    // given to http.respond() and http.fail().
    std::vector<std::string> requestUrls() const {
        std::vector<std::string> urls;
        for (const auto& request : http.requests) {
            urls.push_back(request.url);
        }
        return urls;
    }

    // Wraps comma-separated JSON objects in the envelope the controller reads, an array at
    // productList.byProduct.
    static std::string suggestions(const std::string& elements) {
        return R"({"productList": {"byProduct": [)" + elements + "]}}";
    }

    // Declared first, so it exists before the other members and goes after them. It isn't handed
    // to the controller, yet the tests read the controller's messages from its lines.
    CapturingLogSink logSink;
    EventLog log;
    FakeRunLoop runLoop;
    FakeHttpClient http;
    SimdJsonReader reader;
    FakeSearchHost host;
    FakeSearchField field;
    FakeSuggestionList list;
    // With "6.1" the matching part of a name is highlighted; with "5.1.1" it is drawn plain.
    std::string systemVersion = "6.1";
    // Declared last so that it is destroyed first. On its way out the controller clears the
    // field's delegate, which needs the field to be alive still.
    std::unique_ptr<ZelkSearchController> search;
};

// ---- Entering and leaving

TEST_F(ZelkSearchControllerTest, TapOnDecorativeFieldEntersSearchModeInOrder) {
    start();
    // After start() both views must point back to the controller, before the user has touched
    // anything.
    EXPECT_EQ(field.delegate_, search.get());
    EXPECT_EQ(list.dataSource_, search.get());

    field.tapDecorativeField();

    EXPECT_EQ(host.mode, kSearch);
    EXPECT_TRUE(search->isSearchModeActive());
    // ElementsAre checks order and number: the field changes its look, the host changes mode, and
    // the focus moves last. An extra event would fail the test as well.
    EXPECT_THAT(log.events, ElementsAre("searchField.setSearchModeShown(true)", "host.searchModeDidBegin()",
                                        "searchField.focusEditableField()"));
    // Nothing typed yet: no list over the page.
    EXPECT_FALSE(list.shown);
}

TEST_F(ZelkSearchControllerTest, TapOutsideBrowsingModeDoesNothing) {
    start();
    for (int mode : {kFirstLoad, kNoConnection}) {
        // Sets the mode directly, without going through the host's methods, so nothing is logged
        // and the log stays empty unless the tap itself causes something.
        host.mode = mode;
        log.clear();
        field.tapDecorativeField();
        EXPECT_EQ(host.mode, mode);
        EXPECT_FALSE(search->isSearchModeActive());
        EXPECT_THAT(log.events, IsEmpty());
    }
}

TEST_F(ZelkSearchControllerTest, CancelLeavesSearchModeInOrderAndKeepsTextAndList) {
    startSearching();
    field.type("drill");
    // Typing "drill" in one go sends one request, at index 0. Its answer gives the list a row that
    // has to survive the cancel.
    http.respond(0, suggestions(R"({"productname": "Drill"})"));
    log.clear();

    field.pressCancel();

    EXPECT_EQ(host.mode, kBrowsing);
    // The list disappears before the field changes back, and the host hears of the end last, when
    // the views are already in their browsing state.
    EXPECT_THAT(log.events, ElementsAre("suggestionList.setShown(false)",
                                        "searchField.setSearchModeShown(false)", "host.searchModeDidEnd()"));
    EXPECT_EQ(field.text(), "drill");
    EXPECT_EQ(search->currentSearchResults().size(), 1u);
    // Cancel outside search mode (Escape on the page) has nothing to leave.
    log.clear();
    // The field can report a cancel while browsing. Without a check of the mode the host would be
    // told a second time that search mode ended.
    field.pressCancel();
    EXPECT_THAT(log.events, IsEmpty());
}

// Leaving search mode keeps the text and the suggestions: entering it again shows both, whichever way it
// was left.
TEST_F(ZelkSearchControllerTest, SearchModeComesBackWithTextAndSuggestions) {
    startSearching();
    field.type("drill");
    http.respond(0, suggestions(R"({"productname": "Drill"}, {"productname": "Drill bit"})"));
    ASSERT_TRUE(list.shown);

    // The tap at the end of the first round enters search mode again, so the second round starts
    // from the same state and leaves it the other way.
    for (const char* leave : {"cancel", "full search"}) {
        if (std::string(leave) == "cancel") {
            field.pressCancel();
        } else {
            field.pressSearchKey();
            // Exactly one load is expected here, which also shows that the cancel of the first
            // round loaded nothing.
            ASSERT_THAT(host.loads, ElementsAre("http://shop.example/sv-SE/search?q=drill"));
        }
        ASSERT_EQ(host.mode, kBrowsing) << leave;
        ASSERT_FALSE(list.shown) << leave;
        // Counted after leaving, so the comparison below shows that entering again just makes the
        // list visible and doesn't reload rows it already has.
        const int reloads = list.reloadCount;

        field.tapDecorativeField();

        EXPECT_EQ(field.text(), "drill") << leave;
        EXPECT_TRUE(list.shown) << leave;
        EXPECT_TRUE(search->searchResultsAreShowing()) << leave;
        EXPECT_EQ(list.reloadCount, reloads) << leave;
        ASSERT_EQ(list.rows().size(), 2u) << leave;
        EXPECT_EQ(list.rows()[1].text, "Drill bit") << leave;
    }
}

TEST_F(ZelkSearchControllerTest, ListIsShownWhileTheFieldHoldsText) {
    startSearching();
    // One character is too short to ask for suggestions, but the list is shown all the same: its
    // visibility follows the text, not the number of rows.
    field.type("d");
    EXPECT_TRUE(list.shown);
    EXPECT_TRUE(search->searchResultsAreShowing());
    field.type("");
    EXPECT_FALSE(list.shown);
    EXPECT_FALSE(search->searchResultsAreShowing());
}

// ---- Editing ends with the focus

TEST_F(ZelkSearchControllerTest, EditingEndLeavesSearchModeOnlyWithoutSuggestionList) {
    startSearching();
    ASSERT_EQ(field.focus(), SearchFieldFocus::InField);

    // The list is up: the user may scroll and pick a row after the keyboard has gone.
    field.type("dri");
    // Losing the focus only posts a check. When the check runs, the shown list keeps search mode
    // open.
    field.moveFocus(SearchFieldFocus::ElsewhereInWindow);
    runLoop.runPosted();
    EXPECT_EQ(host.mode, kSearch);

    // Back in the field, the empty text hides the list. The same loss of focus now ends search
    // mode, though not before the posted check has run.
    field.moveFocus(SearchFieldFocus::InField);
    field.type("");
    field.moveFocus(SearchFieldFocus::ElsewhereInWindow);
    EXPECT_EQ(host.mode, kSearch) << "judged only once the focus has settled";
    runLoop.runPosted();
    EXPECT_EQ(host.mode, kBrowsing);
}

TEST_F(ZelkSearchControllerTest, FocusLeavingAfterSearchModeEndedElsewhereChangesNoMode) {
    startSearching();
    // The screen leaves search mode for no-connection mode; the hidden field then loses the focus.
    search->exitSearchMode();
    host.mode = kNoConnection;
    field.moveFocus(SearchFieldFocus::ElsewhereInWindow);
    runLoop.runPosted();
    // searchModeDidEnd() would have set kBrowsing. The unchanged mode shows that a loss of focus
    // after exitSearchMode() doesn't end search mode a second time.
    EXPECT_EQ(host.mode, kNoConnection);

    // Search mode entered again later edits and ends as before.
    host.mode = kBrowsing;
    field.tapDecorativeField();
    field.moveFocus(SearchFieldFocus::ElsewhereInWindow);
    runLoop.runPosted();
    EXPECT_EQ(host.mode, kBrowsing);
}

// The focus moves of the editing states, each sequence from a field being edited in search mode.
TEST(SearchFieldEditingTest, FocusLossIsJudgedOnceSettled) {
    // Answers the two questions SearchFieldEditing asks from plain members and records what it
    // reports. A test can change the answers between the loss of focus and the moment it is
    // judged.
    struct Client : SearchFieldEditing::Client {
        SearchFieldFocus searchFieldFocus() const override { return focus; }
        bool searchFieldIsShown() const override { return shown; }
        void searchFieldDidBeginEditing() override { events.push_back("begin"); }
        void searchFieldDidEndEditing() override { events.push_back("end"); }
        SearchFieldFocus focus = SearchFieldFocus::InField;
        bool shown = true;
        std::vector<std::string> events;
    };
    // One sequence of focus moves and its outcome. With backBeforeSettled the field is entered
    // again before the posted check runs; ends says whether editing is over afterwards.
    struct Case {
        const char* what;
        SearchFieldFocus settled;  // where the focus is when the loss is judged
        bool shown;
        bool backBeforeSettled;
        bool ends;
    };
    // Two rows settle with the focus in the field: in one a new entry is reported before the
    // check, in the other only the client's answer tells. Focus outside the window keeps editing
    // alive while the field is shown and ends it when the field is hidden.
    const Case cases[] = {
        {"focus on another widget", SearchFieldFocus::ElsewhereInWindow, true, false, true},
        {"through another widget and back", SearchFieldFocus::InField, true, true, false},
        {"window lost to another program", SearchFieldFocus::OutsideWindow, true, false, false},
        {"window lost while the field is hidden", SearchFieldFocus::OutsideWindow, false, false, true},
        {"focus already back in the field", SearchFieldFocus::InField, true, false, false},
    };
    for (const Case& c : cases) {
        // A new loop, client and editing object for each case, so that neither events nor posted
        // checks carry over.
        FakeRunLoop runLoop;
        Client client;
        SearchFieldEditing editing(runLoop, client);
        editing.focusDidEnter();
        editing.focusDidEnter();  // a second entry while editing begins nothing
        ASSERT_THAT(client.events, ElementsAre("begin")) << c.what;

        // Leaving twice must not end editing twice. The size check below would count a second
        // "end" as a third event.
        editing.focusDidLeave();
        editing.focusDidLeave();
        if (c.backBeforeSettled) {
            editing.focusDidEnter();
        }
        // Set after the loss was reported. Until here the client still answered InField, so the
        // expected outcomes hold only if the question is put when the posted work runs.
        client.focus = c.settled;
        client.shown = c.shown;
        runLoop.runPosted();

        EXPECT_EQ(editing.isEditing(), !c.ends) << c.what;
        // Two events are "begin" and "end"; a single one is the "begin" that was checked above.
        EXPECT_EQ(client.events.size(), c.ends ? 2u : 1u) << c.what;
    }

    // A loss judged after the object has gone does nothing.
    FakeRunLoop runLoop;
    Client client;
    auto editing = std::make_unique<SearchFieldEditing>(runLoop, client);
    editing->focusDidEnter();
    editing->focusDidLeave();
    // The check is still posted when its object is destroyed, so it has to notice that and not
    // touch the object.
    editing.reset();
    // With this answer a check that still went ahead would end editing, so the lone "begin" is
    // meaningful.
    client.focus = SearchFieldFocus::ElsewhereInWindow;
    runLoop.runPosted();
    EXPECT_THAT(client.events, ElementsAre("begin"));
}

// ---- Full search

struct FullSearchCase {
    std::string text;
    std::optional<std::string> load;  // nothing: the key does nothing at all
};

// The length that counts is that of the escaped text. "ö" is the single byte F6 in ISO-8859-1 and
// becomes "%F6", three characters, so it is long enough, while "ab" stays at two. "&" and "="
// become %26 and %3D and so can't split the query.
TEST_F(ZelkSearchControllerTest, SearchKeyLoadsTheSearchPageForLongEnoughEscapedText) {
    const FullSearchCase cases[] = {
        {"ab", std::nullopt},
        {"", std::nullopt},
        {"abc", "http://shop.example/sv-SE/search?q=abc"},
        {"a b", "http://shop.example/sv-SE/search?q=a%20b"},
        {"\xc3\xb6", "http://shop.example/sv-SE/search?q=%F6"},
        {"\xc3\xa5\xc3\xa4\xc3\xb6", "http://shop.example/sv-SE/search?q=%E5%E4%F6"},
        {"a&b=c", "http://shop.example/sv-SE/search?q=a%26b%3Dc"},
        {"hammare & spik", "http://shop.example/sv-SE/search?q=hammare%20%26%20spik"},
        {"50\xe2\x82\xac", std::nullopt},  // the euro sign has no ISO-8859-1 byte
    };
    start();
    for (const FullSearchCase& c : cases) {
        field.tapDecorativeField();
        ASSERT_EQ(host.mode, kSearch) << c.text;
        host.loads.clear();
        // Written straight into the field instead of typed, so the controller isn't told of a
        // change and sends no request for suggestions.
        field.text_ = c.text;

        field.pressSearchKey();

        if (c.load) {
            EXPECT_THAT(host.loads, ElementsAre(*c.load)) << c.text;
            EXPECT_EQ(host.mode, kBrowsing) << c.text;
        } else {
            EXPECT_THAT(host.loads, IsEmpty()) << c.text;
            EXPECT_EQ(host.mode, kSearch) << c.text;
            EXPECT_TRUE(field.searchModeShown) << c.text;
            // A refused search leaves the mode at kSearch. The cancel restores browsing, without
            // which the next round's tap would do nothing.
            field.pressCancel();
        }
    }
    // Text that is too short or can't be encoded is refused silently.
    EXPECT_THAT(logSink.lines, IsEmpty());
}

TEST_F(ZelkSearchControllerTest, EveryPlaceholderOfTheTemplateIsReplaced) {
    useSettings(R"({"searchURL": "http://shop.example/search?q=%s&alt=%s"})");
    startSearching();
    field.text_ = "a b";

    field.pressSearchKey();

    // The space is escaped first, then the result goes in at both "%s": "a b" gives "a%20b" twice.
    EXPECT_THAT(host.loads, ElementsAre("http://shop.example/search?q=a%20b&alt=a%20b"));
}

// The text is long enough, so the key does act: search mode ends although there is no page to
// load. Text that is too short, by contrast, keeps search mode open.
TEST_F(ZelkSearchControllerTest, WithoutSearchUrlNothingLoadsButSearchModeIsLeft) {
    useSettings(R"({"host": "http://shop.example/sv-SE"})");
    startSearching();
    field.text_ = "drill";

    field.pressSearchKey();

    EXPECT_THAT(host.loads, IsEmpty());
    EXPECT_EQ(host.mode, kBrowsing);
}

// ---- Suggestions

TEST_F(ZelkSearchControllerTest, TypingAsksForSuggestionsFromThreeCharacters) {
    startSearching();
    field.type("dri");
    // Gives the list a row, so that the first step of the table has something to clear.
    http.respond(0, suggestions(R"({"productname": "Drill"})"));
    ASSERT_EQ(search->currentSearchResults().size(), 1u);

    struct Step {
        std::string text;
        std::size_t requests;  // sent so far
    };
    // The counts include the "dri" typed above. Deleting back to "dr" sends nothing, and typing
    // "dri" again sends a new request instead of reusing the earlier answer.
    const Step steps[] = {{"d", 1},
                          {"dr", 1},
                          {"dri", 2},
                          {"dr", 2},
                          // Counted in UTF-16 code units: "öl" is two, "ö l" three.
                          {"\xc3\xb6l", 2},
                          {"\xc3\xb6 l", 3}};
    for (const Step& step : steps) {
        const int reloads = list.reloadCount;
        field.type(step.text);
        // A change of text empties the list and reloads it at once, whether or not a request
        // follows, so rows for the old text don't stay on screen.
        EXPECT_THAT(search->currentSearchResults(), IsEmpty()) << step.text;
        EXPECT_EQ(list.reloadCount, reloads + 1) << step.text;
        EXPECT_EQ(http.asynchronousCount(), step.requests) << step.text;
    }
    // The suggestion text is escaped twice, as UTF-8. "ö l" first becomes "%C3%B6%20l"; then "%"
    // itself becomes "%25", which gives "%25C3%25B6%2520l". The full search escapes once, as
    // ISO-8859-1.
    EXPECT_THAT(requestUrls(), ElementsAre("http://shop.example/sv-SE/suggest?q=dri",
                                           "http://shop.example/sv-SE/suggest?q=dri",
                                           "http://shop.example/sv-SE/suggest?q=%25C3%25B6%2520l"));
}

TEST_F(ZelkSearchControllerTest, WithoutAutosuggestUrlNothingIsSent) {
    useSettings(R"({"host": "http://shop.example/sv-SE"})");
    startSearching();
    // Five characters are enough for a request, so the absent autosuggestURL is what holds it
    // back.
    field.type("drill");
    EXPECT_TRUE(http.requests.empty());
}

TEST_F(ZelkSearchControllerTest, ResponseReplacesTheListAndReloadsIt) {
    startSearching();
    field.type("ham");
    // Taken after typing, because typing reloads the list too. The one further reload belongs to
    // the response.
    const int reloads = list.reloadCount;

    http.respond(0, suggestions(R"({"productname": "Claw Hammer", "price": "99 kr", "onsale": "true",
                                     "href": "/p/1"},
                                    {"productname": "Saw", "price": "149 kr"})"));

    EXPECT_EQ(list.reloadCount, reloads + 1);
    const std::vector<TableViewCell> rows = list.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].reuseIdentifier, "searchResultCell");
    EXPECT_EQ(rows[0].text, "Claw Hammer");
    // "ham" is found without regard to case: in "Claw Hammer" it starts at position 5 and is 3
    // long.
    EXPECT_EQ(rows[0].textHighlight, (TextHighlight{5, 3, Color{0, 0.6, 0.96, 1}}));
    EXPECT_EQ(rows[0].textFontSize, 14);
    EXPECT_EQ(rows[0].detailText, "99 kr");
    // The sale flag arrives as the string "true". The second element has no onsale member and
    // counts as not on sale.
    EXPECT_TRUE(rows[0].detailInSaleColor);
    EXPECT_EQ(rows[1].text, "Saw");
    EXPECT_EQ(rows[1].textHighlight, std::nullopt);
    EXPECT_FALSE(rows[1].detailInSaleColor);
    EXPECT_THAT(logSink.lines, IsEmpty());

    // Drawn with the text of the moment of drawing.
    field.text_ = "saw";
    EXPECT_EQ(list.rows()[1].textHighlight, (TextHighlight{0, 3, kHighlightColor}));
}

TEST_F(ZelkSearchControllerTest, OlderSystemDrawsNamesPlain) {
    // Has to come before startSearching(), which creates the controller with this version.
    systemVersion = "5.1.1";
    startSearching();
    field.type("ham");
    http.respond(0, suggestions(R"({"productname": "Claw Hammer"})"));
    ASSERT_EQ(list.rows().size(), 1u);
    EXPECT_EQ(list.rows()[0].textHighlight, std::nullopt);
}

TEST_F(ZelkSearchControllerTest, UnusableResponsesAreLoggedAndLeaveTheList) {
    startSearching();
    // Four texts of three characters or more send four requests, and the index given to respond()
    // and fail() picks one of them. The first gets a good answer, so there is a list that the bad
    // ones could damage.
    field.type("dri");
    field.type("dril");
    field.type("drill");
    field.type("drills");
    ASSERT_EQ(http.asynchronousCount(), 4u);
    http.respond(0, suggestions(R"({"productname": "Drill"})"));
    const int reloads = list.reloadCount;

    // Valid JSON without the byProduct array: the body is logged first, then the message.
    http.respond(1, R"({"productList": {}})");
    EXPECT_THAT(logSink.lines, ElementsAre(R"({"productList": {}})",
                                           "couldn't parse autosuggest service response for some reason."));

    logSink.lines.clear();
    http.respond(2, "<html>Internal Server Error</html>", 500);
    ASSERT_EQ(logSink.lines.size(), 2u);
    EXPECT_EQ(logSink.lines[0], "<html>Internal Server Error</html>");
    // Only the start is compared, since the rest of the text comes from the JSON parser.
    EXPECT_THAT(logSink.lines[1], ::testing::StartsWith("JSON parse error: "));

    logSink.lines.clear();
    // A failed connection has no body to log, so there is one line instead of two.
    http.fail(3, "Could not connect to shop.example: Connection refused");
    EXPECT_THAT(logSink.lines, ElementsAre("an error occured when calling autosuggest service: Could not "
                                           "connect to shop.example: Connection refused"));

    ASSERT_EQ(search->currentSearchResults().size(), 1u);
    EXPECT_EQ(list.rows()[0].text, "Drill");
    EXPECT_EQ(list.reloadCount, reloads);
}

// Exactly 200 elements are kept without a word. Of 20000 the first 200 remain, so the last row is
// "Drill 199" both times, and one line in the log tells of the rest.
TEST_F(ZelkSearchControllerTest, ResponseKeepsAtMostTwoHundredSuggestionsAndSaysSo) {
    startSearching();
    for (const std::size_t count : {std::size_t{200}, std::size_t{20000}}) {
        field.type("drill");
        std::string elements;
        for (std::size_t i = 0; i < count; ++i) {
            // The comma goes before each element but the first, which keeps the array valid JSON.
            elements +=
                (i ? "," : "") + std::string(R"({"productname": "Drill )") + std::to_string(i) + "\"}";
        }
        logSink.lines.clear();

        // Answers the newest request, the one that belongs to the text typed in this round.
        http.respond(http.asynchronousCount() - 1, suggestions(elements));

        ASSERT_EQ(search->currentSearchResults().size(), 200u) << count;
        EXPECT_EQ(list.rows().back().text, "Drill 199") << count;
        if (count == 200) {
            EXPECT_THAT(logSink.lines, IsEmpty());
        } else {
            EXPECT_THAT(logSink.lines,
                        ElementsAre("autosuggest response held 20000 suggestions; keeping the first 200"));
        }
    }
}

TEST_F(ZelkSearchControllerTest, LastArrivingResponseFillsTheList) {
    startSearching();
    field.type("dri");
    field.type("dril");
    ASSERT_EQ(http.asynchronousCount(), 2u);

    // The answers arrive in reverse order. They aren't matched to the current text, so the late
    // answer for "dri" replaces the one for "dril".
    http.respond(1, suggestions(R"({"productname": "Drill bit"})"));
    http.respond(0, suggestions(R"({"productname": "Drink"}, {"productname": "Drip tray"})"));

    ASSERT_EQ(search->currentSearchResults().size(), 2u);
    EXPECT_EQ(list.rows()[0].text, "Drink");
}

TEST_F(ZelkSearchControllerTest, ResponseAfterSearchModeWasLeftStillFillsTheList) {
    startSearching();
    field.type("dri");
    field.pressCancel();
    const int reloads = list.reloadCount;

    // Cancelling doesn't drop the pending request. Its answer still fills and reloads the list,
    // but neither shows it nor changes the mode.
    http.respond(0, suggestions(R"({"productname": "Drill"})"));

    EXPECT_EQ(search->currentSearchResults().size(), 1u);
    EXPECT_EQ(list.reloadCount, reloads + 1);
    EXPECT_EQ(host.mode, kBrowsing);
    EXPECT_FALSE(list.shown);
}

TEST_F(ZelkSearchControllerTest, ResponseAfterTheControllerHasGoneIsIgnored) {
    startSearching();
    field.type("dri");
    const int reloads = list.reloadCount;
    // The request is still open when the controller is destroyed, so its answer must not reach the
    // old object. The field must not keep a pointer to it either.
    search.reset();
    http.respond(0, suggestions(R"({"productname": "Drill"})"));
    EXPECT_EQ(list.reloadCount, reloads);
    EXPECT_EQ(field.delegate_, nullptr);
}

// ---- Choosing a suggestion

TEST_F(ZelkSearchControllerTest, ChoosingARowLoadsTheProductPageAndLeavesSearchMode) {
    startSearching();
    field.type("dri");
    http.respond(0, suggestions(R"({"productname": "Drill", "href": "/p/123"}, {"productname": "Drink"},
                                    {"productname": "Drip", "href": null})"));

    // Row 1 has no href, the href of row 2 is null, and row 7 lies beyond the three rows. None of
    // these choices loads a page, ends search mode or changes the list.
    list.choose(1);
    list.choose(2);
    list.choose(7);
    EXPECT_THAT(host.loads, IsEmpty());
    EXPECT_EQ(host.mode, kSearch);
    EXPECT_EQ(search->currentSearchResults().size(), 3u);

    list.choose(0);
    EXPECT_THAT(host.loads, ElementsAre("http://shop.example/sv-SE/p/123"));
    EXPECT_EQ(host.mode, kBrowsing);
    EXPECT_FALSE(field.searchModeShown);
}

// Joined to a host without a path, "@evil.invalid/" names another server: the choice does nothing.
TEST_F(ZelkSearchControllerTest, ChoosingALinkToAnotherHostDoesNothingAndLogsOnce) {
    useSettings(R"({"host": "https://m.shop.example", "autosuggestURL": "http://shop.example/suggest?q="})");
    startSearching();
    field.type("dri");
    http.respond(0, suggestions(R"({"productname": "Drill", "href": "@evil.invalid/"})"));
    // Cleared just before the choice, so the one line counted below comes from the choice itself.
    logSink.lines.clear();
    list.choose(0);
    EXPECT_THAT(host.loads, IsEmpty());
    EXPECT_EQ(host.mode, kSearch);
    EXPECT_EQ(logSink.lines.size(), 1u);
}

TEST_F(ZelkSearchControllerTest, ArrowKeysMoveASelectionThatTheSearchKeyOpens) {
    startSearching();
    // No list yet: the keys are the field's own.
    EXPECT_FALSE(field.pressArrow(+1));
    field.type("dri");
    EXPECT_FALSE(field.pressArrow(+1)) << "an empty list has nothing to select";
    http.respond(0, suggestions(R"({"productname": "Drill", "href": "/p/1"},
                                    {"productname": "Drink", "href": "/p/2"})"));

    // One key press: its direction, whether the controller used the key, and the row selected
    // afterwards.
    struct Step {
        int step;
        bool used;
        std::optional<std::size_t> selected;
    };
    // Up without a selection isn't used. Down goes to row 0, then row 1, and stays on the last row
    // while still using the key. Up from row 0 removes the selection, and the next down starts at
    // row 0 again.
    const Step steps[] = {
        {-1, false, std::nullopt}, {+1, true, 0}, {+1, true, 1}, {+1, true, 1}, {-1, true, 0},
        {-1, true, std::nullopt},  {+1, true, 0}, {+1, true, 1}};
    for (const Step& s : steps) {
        EXPECT_EQ(field.pressArrow(s.step), s.used);
        EXPECT_EQ(search->selectedRow(), s.selected);
        // The controller and the list each hold the selected row, and the two have to agree after
        // every key.
        EXPECT_EQ(list.selectedRow, s.selected);
    }

    // Row 1 is selected, so the search key opens its link instead of searching for "dri".
    field.pressSearchKey();
    EXPECT_THAT(host.loads, ElementsAre("http://shop.example/sv-SE/p/2"));
    EXPECT_EQ(host.mode, kBrowsing);

    // A new text, or a new response, starts without a selection: the search key searches.
    field.tapDecorativeField();
    field.pressArrow(+1);
    // Row 1 was selected when the search ended. Had that lasted, this key would have stayed on row
    // 1, so row 0 shows that the selection was dropped.
    ASSERT_EQ(search->selectedRow(), 0u);
    field.type("drill");
    EXPECT_EQ(search->selectedRow(), std::nullopt);
    EXPECT_EQ(list.selectedRow, std::nullopt);
    field.pressSearchKey();
    EXPECT_THAT(host.loads,
                ElementsAre("http://shop.example/sv-SE/p/2", "http://shop.example/sv-SE/search?q=drill"));
}

}  // namespace
}  // namespace zelk::testing
