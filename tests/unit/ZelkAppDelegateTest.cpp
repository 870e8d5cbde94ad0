// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/ZelkAppDelegate.h"
#include "platform/simdjson/SimdJsonReader.h"
#include "settings/LocaleSettingsKeys.h"
#include "settings/SettingsDocument.h"
#include "tests/fakes/CapturingLogSink.h"
#include "tests/fakes/FakeHttpClient.h"
#include "tests/fakes/InMemoryUserDefaults.h"

namespace zelk {
namespace {

using testing::CapturingLogSink;
using testing::FakeHttpClient;
using testing::InMemoryUserDefaults;

// The delegate and serve() have to use the same text, since the fake client is given its answer
// for this URL.
constexpr const char* kSettingsUrl = "http://shop.example/appsettings.json";

// Gives a value for each of the seventeen settings keys, "more" alone giving two. The second menu
// object, the "badge" and "ignoredMember" are extras that show what is dropped and what is kept.
// One test cuts out the "labelStorePhone" line by its exact text, so its spelling and spacing must
// not change without that test.
const char* kFullLocale = R"({
  "menu": [{
    "products": {"title": "Produkter", "url": "http://shop.example/se/produkter"},
    "stores": {"title": "Hitta varuhus", "url": "http://shop.example/se/varuhus"},
    "basket": {"title": "Kundvagn", "url": "http://shop.example/se/kundvagn", "badge": "yes"},
    "catalogue": {"title": "Katalog", "url": "http://shop.example/se/katalog"},
    "more": {"title": "Mer", "items": [{"title": "Kundtjänst", "url": "http://shop.example/se/kundtjanst"}]}
  }, {"products": {"title": "ignored", "url": "http://elsewhere/"}}],
  "urlHost": "http://shop.example/se",
  "urlAutosuggest": "http://shop.example/se/suggest?q=",
  "urlSearch": "http://shop.example/se/sok?q=%s",
  "labelSearch": "Sök",
  "labelNoResults": "Inga träffar",
  "errorNetworkHeading": "Ingen anslutning",
  "errorNetworkParagraph": "Kontrollera nätverket.",
  "urlStoreLocator": "http://shop.example/se/stores.json",
  "labelHolidayHours": "Helgdagar",
  "labelStorePhone": "Telefon",
  "buttonBack": "Tillbaka",
  "ignoredMember": 7
})";

// Runs the delegate against fakes: serve() sets the answer, a download fetches it, the real JSON
// reader parses it, and the outcome is read from the defaults and the log. gtest builds a new
// fixture for each test, so the defaults and the log start empty.
class ZelkAppDelegateTest : public ::testing::Test {
  protected:
    // A later call replaces the earlier answer, which the tests with several documents rely on.
    void serve(const std::string& body) { http.answer(kSettingsUrl, FakeHttpClient::body(body)); }
    // The names come in stored order, so comparing them checks the order as well. An empty list
    // can mean an unknown code or an entry without members; a test that must tell these apart has
    // to ask the defaults itself.
    std::vector<std::string> keysOf(const std::string& code) {
        std::vector<std::string> names;
        if (auto settings = defaults.objectForKey(code)) {
            for (JsonValue::Member member : settings->members()) {
                names.emplace_back(member.name);
            }
        }
        return names;
    }

    FakeHttpClient http;
    InMemoryUserDefaults defaults;
    SimdJsonReader reader;
    CapturingLogSink log;
    // Declared last because it works on the members above: they are constructed before it and
    // destroyed after it.
    ZelkAppDelegate delegate{http, defaults, reader, kSettingsUrl};
};

TEST_F(ZelkAppDelegateTest, LaunchInstallsTheUserAgentAndReportsTheEndOfTheSettingsRequest) {
    // The client's own text is the starting point, which the delegate wraps and installs as the
    // new default. It has to be set before the launch.
    http.userAgent = "Zelk 2.0 rv:2.0.1 (x86_64; Debian GNU/Linux 12; sv_SE)";
    int ended = 0;
    // The launch returns true while the request is still open; the callback runs when the request
    // has ended.
    EXPECT_TRUE(delegate.applicationDidFinishLaunchingWithOptions([&] {
        // The screen set up now finds what the request stored; the write to disk follows.
        EXPECT_EQ(defaults.objectForKey("sv-SE")->stringMember(keys::host), "http://h");
        ++ended;
    }));
    const std::string expected =
        "Zelk App, Mozilla/5.0 Zelk 2.0 rv:2.0.1 (x86_64; Debian GNU/Linux 12; sv_SE) like AppleWebKit";
    // The launch does not wait for the request.
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(http.requests[0].url, kSettingsUrl);
    EXPECT_FALSE(http.requests[0].synchronous);
    // A body trickling in for ever would otherwise hold the launch.
    EXPECT_EQ(http.requests[0].options.deadline, ZelkAppDelegate::kSettingsRequestLimit);
    // The settings request itself already carries the new text, so the user agent has to be
    // installed before the request is started.
    EXPECT_EQ(http.requests[0].userAgent, expected);
    EXPECT_EQ(http.defaultUserAgent(), expected);
    // The fake leaves the request open until respond() is called, so a callback that ran during
    // the launch would show here.
    EXPECT_EQ(ended, 0);
    // Registered, not persisted.
    EXPECT_EQ(defaults.objectForKey(keys::userAgentDefault)->asString(), expected);
    EXPECT_EQ(defaults.values.count(keys::userAgentDefault), 0u);

    // The answer is handled within this call, so the effects can be checked right after it.
    http.respond(0, R"({"sv-SE": {"urlHost": "http://h"}})");
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(defaults.synchronizeCount, 1);
    // "synchronized" is what the write took along: the locale is in it, the registered user agent
    // is not.
    EXPECT_EQ(defaults.synchronized.count("sv-SE"), 1u);
    EXPECT_EQ(defaults.synchronized.count(keys::userAgentDefault), 0u);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ZelkAppDelegateTest, StoresEveryKeyOfALocaleInOrderAndMenuEntriesWhole) {
    serve(std::string("{\"sv-SE\":") + kFullLocale + "}");
    EXPECT_TRUE(delegate.downloadSettings());
    // The order is the app's, not the document's: "moreItems" comes before "moreButtonTitle",
    // although the title stands first in the JSON.
    EXPECT_EQ(keysOf("sv-SE"), (std::vector<std::string>{
                                   "productsButton", "findStoresButton", "basketButton", "catalogueButton",
                                   "moreItems", "moreButtonTitle", "host", "autosuggestURL", "searchURL",
                                   "searchLabel", "searchNoResultsLabel", "errorTitle", "errorDescription",
                                   "storeLocatorURL", "holidayHoursLabel", "telephoneLabel", "backLabel"}));
    const JsonValue settings = *defaults.objectForKey("sv-SE");
    // Only the first menu object counts; a third member of an entry is kept.
    EXPECT_EQ(settings.member(keys::productsButton)->stringMember("url"), "http://shop.example/se/produkter");
    EXPECT_EQ(settings.member(keys::basketButton)->stringMember("badge"), "yes");
    EXPECT_EQ(settings.member(keys::moreItems)->element(0)->stringMember("title"), "Kundtjänst");
    EXPECT_EQ(settings.stringMember(keys::moreButtonTitle), "Mer");
    // The placeholder is stored as it is; nothing is filled in at this stage.
    EXPECT_EQ(settings.stringMember(keys::searchURL), "http://shop.example/se/sok?q=%s");
    EXPECT_EQ(defaults.synchronized.count("sv-SE"), 1u);  // written to disk, not only set
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ZelkAppDelegateTest, ALaterDocumentReplacesItsLocalesAndKeepsTheOthers) {
    serve(R"({"sv-SE": {"urlHost": "http://old/se"}, "en-GB": {"urlHost": "http://old/gb"}, "x": 1})");
    delegate.downloadSettings();
    // One write for the whole document, holding every locale of it.
    EXPECT_EQ(defaults.synchronizeCount, 1);
    // Two and not three, because "x" is a number and no locale object, and it is skipped without
    // spoiling the others.
    EXPECT_EQ(defaults.synchronized.size(), 2u);
    serve(R"({"sv-SE": {"urlHost": "http://new/se", "labelStorePhone": "Telefon"}})");
    delegate.downloadSettings();
    // Read from the written state, so the merge is checked as it would be found after a restart.
    EXPECT_EQ(defaults.synchronized.at("sv-SE").stringMember(keys::host), "http://new/se");
    EXPECT_EQ(defaults.synchronized.at("en-GB").stringMember(keys::host), "http://old/gb");
    EXPECT_EQ(defaults.synchronizeCount, 2);
    // A document with no usable locale writes nothing.
    serve(R"({"sv-SE": "text"})");
    delegate.downloadSettings();
    // Still the count of the second document: nothing usable means no write at all.
    EXPECT_EQ(defaults.synchronizeCount, 2);
}

// A bad member costs its own key and not its neighbours: with "items" of the wrong kind the title
// of "more" is still stored. The first menu element counts even when it is unusable, so an object
// after the text "text" is not used in its place.
TEST_F(ZelkAppDelegateTest, MissingNullAndMistypedMembersLeaveTheirKeysOut) {
    struct Case {
        const char* locale;
        // Written out instead of taken from the key constants, so that a changed constant shows up
        // here.
        std::vector<std::string> keys;
    } cases[] = {
        {R"({"labelStorePhone": null, "labelSearch": 3, "urlHost": "http://h"})", {"host"}},
        {R"({"menu": [], "urlHost": "http://h"})", {"host"}},
        {R"({"menu": {"products": {"title": "P"}}})", {}},
        {R"({"menu": ["text", {"products": {"title": "P"}}]})", {}},
        {R"({"menu": [{"products": "not an entry", "stores": {"title": "S"}, "more": {"items": {}, "title": "M"}}]})",
         {"findStoresButton", "moreButtonTitle"}},
        {R"({"menu": [{"more": ["items"]}]})", {}},
    };
    // The defaults are not cleared between the rounds, so the cases also check replacement: the
    // second leaves "host" under the code, and the third must leave no key there.
    for (const Case& c : cases) {
        serve(std::string("{\"xx-XX\":") + c.locale + "}");
        delegate.downloadSettings();
        EXPECT_EQ(keysOf("xx-XX"), c.keys) << c.locale;
    }
    // Without "labelStorePhone" the other sixteen keys are stored.
    std::string locale = kFullLocale;
    // The comma is removed along with the member, which keeps the JSON valid.
    locale.replace(locale.find("\"labelStorePhone\""),
                   std::string("\"labelStorePhone\": \"Telefon\",").size(), "");
    serve("{\"sv-SE\":" + locale + "}");
    delegate.downloadSettings();
    EXPECT_EQ(keysOf("sv-SE").size(), 16u);
    EXPECT_FALSE(defaults.objectForKey("sv-SE")->member(keys::telephoneLabel));
}

// A body the app cannot use at all stores nothing, is no failure, and says why in one line.
TEST_F(ZelkAppDelegateTest, UnusableDocumentsStoreNothingAndAreNoFailure) {
    // library: the reason is the JSON library's, whose wording differs between its versions; only a part
    // of it is checked.
    struct Case {
        const char* body;
        const char* reason;
        // Chooses between comparing the whole line and looking for a part of it.
        bool library;
    };
    const Case cases[] = {
        {"<html><body>500 Internal Server Error</body></html>", "The JSON document has an improper structure",
         true},
        {"", "no JSON found", true},
        {"{\"sv-SE\": {\"urlHost\"", "The JSON document has an improper structure", true},
        {"[{\"urlHost\": \"http://h\"}]", "the outermost value is not an object", false},
        {"{\"sv-SE\": \"text\", \"fi-FI\": [1]}", "no member is a locale object", false},
        {"{}", "no member is a locale object", false},
    };
    for (const auto& [body, reason, library] : cases) {
        // The sink collects over the whole test, so without this the count of one line would fail
        // from the second case on.
        log.lines.clear();
        serve(body);
        // True because the transfer itself worked. False is the result of a transport failure, as
        // a later test shows.
        EXPECT_TRUE(delegate.downloadSettings()) << body;
        const std::string expected = std::string("settings document not usable: ") + reason;
        // ASSERT, as the lines below read the first element.
        ASSERT_EQ(log.lines.size(), 1u) << body;
        if (library) {
            EXPECT_TRUE(log.lines[0].starts_with("settings document not usable: ")) << log.lines[0];
            EXPECT_NE(log.lines[0].find(reason), std::string::npos) << log.lines[0];
        } else {
            EXPECT_EQ(log.lines[0], expected) << body;
        }
    }
    // Checked once after the loop, which is enough as nothing clears the defaults in between.
    EXPECT_TRUE(defaults.values.empty());
}

// Documents over the bounds are refused whole, with the bound in the log line; at the bounds they are taken.
TEST_F(ZelkAppDelegateTest, DocumentsOverTheBoundsAreNotUsable) {
    // Builds "l0-XX", "l1-XX" and so on, with a comma before each entry but the first. The label
    // goes in unescaped, so it must not hold quotes, backslashes or control characters.
    auto locales = [](std::size_t count, const std::string& label) {
        std::string body = "{";
        for (std::size_t i = 0; i < count; ++i) {
            body += (i ? ",\"l" : "\"l") + std::to_string(i) + "-XX\":{\"labelSearch\":\"" + label + "\"}";
        }
        return body + "}";
    };
    // One byte per letter, so the text is exactly at the bound and one more character is over it.
    const std::string longest(SettingsDocument::kMaximumText, 'a');
    std::string padded = locales(1, "a");
    // Spaces after the opening brace mean nothing in JSON, so they change the size alone. The
    // amount is worked out before the insertion and brings the body to exactly 4194304 bytes; the
    // space added in the last case makes it 4194305.
    padded.insert(1, std::string(SettingsDocument::kMaximumBytes - padded.size(), ' '));
    struct Case {
        std::string body;
        std::optional<std::string> reason;
    };
    // The expected lines spell the bounds out as numbers, so changing a constant breaks these
    // cases on purpose rather than passing unseen.
    const Case cases[] = {
        {locales(SettingsDocument::kMaximumLocales, "Sök"), std::nullopt},
        {locales(SettingsDocument::kMaximumLocales + 1, "Sök"), "more than 1000 locales"},
        {locales(1, longest), std::nullopt},
        {locales(1, longest + "a"), "a text of 4097 bytes in the locale l0-XX (at most 4096)"},
        {"{\"sv-SE\":{\"menu\":[{\"more\":{\"items\":[{\"title\":\"" + longest + "!\"}]}}]}}",
         "a text of 4097 bytes in the locale sv-SE (at most 4096)"},
        // A long text the app does not store is no reason.
        {"{\"sv-SE\":{\"labelSearch\":\"Sök\",\"notes\":\"" + longest + "!\"}}", std::nullopt},
        {padded, std::nullopt},
        {padded + " ", "4194305 bytes (at most 4194304)"},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        // Locales stored by an accepted case would otherwise make the next refused one fail its
        // check for empty defaults.
        defaults.values.clear();
        serve(c.body);
        EXPECT_TRUE(delegate.downloadSettings());
        if (c.reason) {
            EXPECT_EQ(log.lines, std::vector<std::string>{"settings document not usable: " + *c.reason});
            EXPECT_TRUE(defaults.values.empty()) << *c.reason;
        } else {
            // The shortened body keeps megabytes of padding out of a failure message.
            EXPECT_TRUE(log.lines.empty()) << c.body.substr(0, 80);
            EXPECT_FALSE(defaults.values.empty()) << c.body.substr(0, 80);
        }
    }
}

// An error page is named by its status before its body is found unusable, on both paths; a success is not.
TEST_F(ZelkAppDelegateTest, AnAnswerThatIsNoSuccessIsLoggedWithItsStatus) {
    http.answer(kSettingsUrl, FakeHttpClient::body("<html>Not Found</html>", 404, "text/html"));
    EXPECT_TRUE(delegate.downloadSettings());
    // The reason is the JSON reader's own, in its library's wording (which differs between its versions).
    const std::vector<std::string> expected{
        "settings request answered HTTP 404 (text/html)",
        "settings document not usable: " + reader.parse("<html>Not Found</html>").error};
    EXPECT_EQ(log.lines, expected);
    log.lines.clear();
    // The outcome is ignored here because just the log lines are compared.
    delegate.downloadSettingsAsynchronously([](bool) {});
    // The index counts asynchronous requests alone: the synchronous download before it does not
    // shift it. No content type is given, which the log line has to say.
    http.respond(0, "{}", 503);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"settings request answered HTTP 503 (no content type)",
                                        "settings document not usable: no member is a locale object"}));
    log.lines.clear();
    // The answer is a success this time, so neither the status nor the body gives a line.
    serve(R"({"sv-SE": {"urlHost": "http://h"}})");
    EXPECT_TRUE(delegate.downloadSettings());
    EXPECT_TRUE(log.lines.empty());
}

// What the debug lines tell a shop team: the request, the answer and what was stored, with the URL's query
// (which may carry a token) left out. None is made unless asked for.
TEST_F(ZelkAppDelegateTest, DebugLinesFollowTheSettingsWithoutTheQuery) {
    const std::string url = "http://shop.example:8080/appsettings.json?token=s3cret";
    // The URL is fixed at construction, so another one needs another delegate. It shares the fakes
    // with the fixture's own.
    ZelkAppDelegate tokened(http, defaults, reader, url);
    http.answer(url, FakeHttpClient::body(R"({"sv-SE": {"urlHost": "http://h"}, "fi-FI": {}})", 200,
                                          "application/json"));
    tokened.downloadSettings();
    // The first download runs with debugging off; the second repeats it with debugging on, so the
    // lines below belong to that one alone.
    EXPECT_TRUE(log.debugLines.empty());
    log.debug = true;
    tokened.downloadSettings();
    // The port stays in the URL while the query goes. 47 is the length of the body served above
    // and changes with it. "fi-FI" is listed although its object is empty, because an empty locale
    // is stored too.
    const std::vector<std::string> expected{"settings request: http://shop.example:8080/appsettings.json",
                                            "settings answer: HTTP 200 (application/json), 47 bytes from "
                                            "http://shop.example:8080/appsettings.json",
                                            "settings stored for the locales sv-SE fi-FI"};
    EXPECT_EQ(log.debugLines, expected);
    EXPECT_TRUE(log.lines.empty());
}

// Documents a lenient reader takes: each stores its locale (a strict one stored nothing, silently).
TEST_F(ZelkAppDelegateTest, ValidDocumentsAStrictReaderRefusesAreStored) {
    // In turn: a byte order mark before the document, an integer beyond 64 bits, a number beyond
    // the range of a double, and an escaped surrogate without its partner. The last three sit in
    // members the app does not store, so they must not cost the locale its host.
    for (const std::string& body : {
             std::string("\xEF\xBB\xBF{\"sv-SE\": {\"urlHost\": \"http://h\"}}"),
             std::string(R"({"sv-SE": {"urlHost": "http://h", "stock": 123456789012345678901234567890}})"),
             std::string(R"({"sv-SE": {"urlHost": "http://h", "ratio": 1e400}})"),
             std::string(R"({"sv-SE": {"urlHost": "http://h", "note": "\ud800"}})"),
         }) {
        // Without clearing, the host stored by the first body would hide a later one that stores
        // nothing.
        defaults.values.clear();
        log.lines.clear();
        serve(body);
        EXPECT_TRUE(delegate.downloadSettings());
        ASSERT_TRUE(defaults.objectForKey("sv-SE")) << body;
        EXPECT_EQ(defaults.objectForKey("sv-SE")->stringMember(keys::host), "http://h") << body;
        EXPECT_TRUE(log.lines.empty()) << body;
    }
}

TEST_F(ZelkAppDelegateTest, ATransportFailureLogsOneLineAndKeepsEarlierSettings) {
    // A successful download comes first, so that there is something the failure could destroy.
    serve(R"({"sv-SE": {"urlHost": "http://h"}})");
    delegate.downloadSettings();
    http.answer(kSettingsUrl, FakeHttpClient::failure("Could not connect to 127.0.0.1: Connection refused"));
    EXPECT_FALSE(delegate.downloadSettings());
    // One line in total also shows that the successful download logged nothing.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0],
              "error during config request: Could not connect to 127.0.0.1: Connection refused");
    EXPECT_EQ(defaults.objectForKey("sv-SE")->stringMember(keys::host), "http://h");
}

// The later attempt (after a failed launch request) stores and logs exactly like the launch's.
TEST_F(ZelkAppDelegateTest, AsynchronousAttemptStoresOrLogsLikeTheLaunch) {
    // Collects each call of the callbacks in order, so one that ran twice or not at all would show
    // in the comparison.
    std::vector<bool> outcomes;
    delegate.downloadSettingsAsynchronously([&](bool ok) { outcomes.push_back(ok); });
    ASSERT_EQ(http.asynchronousCount(), 1u);
    EXPECT_EQ(http.asynchronous(0).url, kSettingsUrl);
    http.fail(0, "Could not connect to 127.0.0.1: Connection refused");
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0],
              "error during config request: Could not connect to 127.0.0.1: Connection refused");

    delegate.downloadSettingsAsynchronously([&](bool ok) { outcomes.push_back(ok); });
    // The finished request keeps its index, which makes the second attempt number 1.
    http.respond(1, R"({"sv-SE": {"urlHost": "http://h"}, "fi-FI": "not an object"})");
    // One usable locale is enough for success; the text under "fi-FI" is left out.
    EXPECT_EQ(outcomes, (std::vector<bool>{false, true}));
    EXPECT_EQ(defaults.objectForKey("sv-SE")->stringMember(keys::host), "http://h");
    EXPECT_FALSE(defaults.objectForKey("fi-FI"));
}

TEST_F(ZelkAppDelegateTest, LookupOfACodeWithoutEntryGivesNothing) {
    LocaleSettingsStore store(defaults);
    EXPECT_FALSE(store.settingsForLocale("de-DE"));
    // A value of another kind counts as no entry, so callers of the store get an object or
    // nothing.
    defaults.setObjectForKey(JsonValue::string("not a dictionary"), "de-DE");
    EXPECT_FALSE(store.settingsForLocale("de-DE"));
}

}  // namespace
}  // namespace zelk
