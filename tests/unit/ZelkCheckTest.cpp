// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/simdjson/SimdJsonReader.h"
#include "tests/fakes/FakeHttpClient.h"
#include "tools/ZelkCheck.h"

namespace zelk {
namespace {

// Runs the check tool's commands in-process and compares exit status, standard output and standard
// error with what is expected. A test hands an argument list to the fixture's run(), which gives
// back the three results, and output asked for with --json is parsed again by the fixture's reader
// so that members can be checked instead of text. Input comes from the test data folder, from
// files written to the temporary folder, or from answers that must be registered with the fake
// HTTP client before the run that fetches them. The exit statuses form a contract across the
// tests: 0 for a usable result, 1 for input that gives none, 2 for a wrong command line. The last
// test needs no fixture and checks the size warning by passing byte counts directly.
const std::string kData = std::string(ZELK_TEST_DATA_DIR) + "/check/";

// What one command left behind: the exit status and the full text of both streams. The order of
// the fields matters, because run() fills them by position.
struct CheckRun {
    int status;
    std::string out;
    std::string err;
};

// GoogleTest builds a new fixture for each test, so registered answers and recorded requests do
// not carry over from one test to the next. Within one test they do: several runs share the same
// client.
class ZelkCheckTest : public ::testing::Test {
  protected:
    // Gives the command two string streams in place of the process's own, so a test can tell which
    // stream a message went to. The status is taken first, so the command has finished writing
    // before the texts are copied.
    CheckRun run(std::vector<std::string> arguments) {
        std::ostringstream out, err;
        const int status = check.run(arguments, out, err);
        return {status, out.str(), err.str()};
    }
    static bool contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    // Members are initialized in the order they are declared. The reader and the client must stay
    // above the check, whose initializer uses both.
    SimdJsonReader reader;
    testing::FakeHttpClient http;
    ZelkCheck check{reader, &http, "12"};
};

// Covers a settings file that is usable but flawed: the flaws become warnings while the exit
// status stays 0. The report is then read for what was stored and for which flaws were named.
TEST_F(ZelkCheckTest, SettingsShowWhatIsStoredAndWarnAboutWhatTheAppCannotUse) {
    const CheckRun result = run({"settings", kData + "settings.json", "--json"});
    EXPECT_EQ(result.status, 0);
    const auto document = reader.parse(result.out).value;
    ASSERT_TRUE(document) << result.out;
    const auto locales = document->member("locales");
    ASSERT_TRUE(locales);
    EXPECT_EQ(locales->size(), 2u);  // the non-object locale is skipped
    EXPECT_EQ(locales->member("sv-SE")->size(), 17u);
    EXPECT_EQ(locales->member("sv-SE")->member("moreItems")->element(1)->stringMember("url"),
              "http://shop.example/se/om");
    // Joining the warnings into one text lets the checks below look for parts of messages without
    // fixing their order or number.
    std::string warnings;
    for (JsonValue warning : document->member("warnings")->elements()) {
        warnings += *warning.asString() + "\n";
    }
    // The cases range from an absent button to addresses that are present but refused: a file:
    // host and a javascript: link are reported as not loadable rather than as missing.
    for (const char* expected :
         {"fi-FI: no productsButton", "fi-FI: missing keys: productsButton",
          "fi-FI: host \"file:///etc/passwd\" would not be loaded", "sv-SE: searchURL has no \"%s\"",
          "sv-SE: findStoresButton has no \"url\"",
          "sv-SE: basketButton url \"javascript:alert(1)\" would not be loaded",
          "sv-SE: more item 0 (Kundtjänst) has no \"url\"", "xx-XX: the locale value is not an object"}) {
        EXPECT_TRUE(contains(warnings, expected)) << expected << "\n" << warnings;
    }
    // Warnings must not spill over to sound entries. Missing keys are reported for fi-FI but not
    // for sv-SE, and of the two more items checked here, item 0 lacks a url while item 1 has one.
    EXPECT_FALSE(contains(warnings, "sv-SE: missing keys"));
    EXPECT_FALSE(contains(warnings, "more item 1"));
}

// What the server answered comes before what its body was found to be: in human mode on standard error
// (the data alone on standard output), with --json as the document's "http" member.
TEST_F(ZelkCheckTest, SettingsFromAUrlNameTheAnswerBeforeTheVerdict) {
    http.answer("http://shop.example/appsettings.json",
                testing::FakeHttpClient::body("<html>404</html>", 404, "text/html; charset=utf-8"));
    const CheckRun result = run({"settings", "http://shop.example/appsettings.json"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.out.empty()) << result.out;
    const auto answer =
        result.err.find("http://shop.example/appsettings.json: HTTP 404, text/html; charset=utf-8");
    // The reason after it is the JSON library's, whose wording differs between its versions.
    const auto verdict = result.err.find("warning: settings document not usable: ");
    ASSERT_NE(answer, std::string::npos) << result.err;
    ASSERT_NE(verdict, std::string::npos) << result.err;
    // The search starts at the verdict's position, so the parser's reason has to follow the
    // verdict and cannot be matched earlier in the text.
    EXPECT_NE(result.err.find("improper structure", verdict), std::string::npos) << result.err;
    EXPECT_LT(answer, verdict);
    EXPECT_TRUE(contains(result.err,
                         "warning: the server answered HTTP 404, text/html; charset=utf-8, not a success"))
        << result.err;
    // One run makes one request, and a synchronous one: the command has its answer before run()
    // returns, which is why the output can be checked at once.
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_TRUE(http.requests[0].synchronous);

    // The answer registered above serves this second request for the same address too, so both
    // output modes are tested against the same 404.
    const CheckRun json = run({"settings", "http://shop.example/appsettings.json", "--json"});
    const auto document = reader.parse(json.out).value;
    ASSERT_TRUE(document) << json.out;
    EXPECT_EQ(document->member("http")->member("status")->asNumber(), 404);
    EXPECT_EQ(document->member("http")->stringMember("contentType"), "text/html; charset=utf-8");
    EXPECT_EQ(std::string((*document->members().begin()).name), "http");  // before the findings

    // A locale object without members is enough for a usable document, and a body registered
    // without a content type must be reported in words, not as an empty field.
    http.answer("http://shop.example/ok.json", testing::FakeHttpClient::body(R"({"sv-SE": {}})", 200));
    const CheckRun ok = run({"settings", "http://shop.example/ok.json"});
    EXPECT_EQ(ok.status, 0);
    EXPECT_TRUE(contains(ok.err, "http://shop.example/ok.json: HTTP 200, no content type")) << ok.err;
    EXPECT_FALSE(contains(ok.err, "not a success"));
    // No answer was registered for this address. A failed fetch counts as unusable input, status
    // 1, not as a usage error, status 2.
    EXPECT_EQ(run({"settings", "http://unanswered.example/appsettings.json"}).status, 1);
}

// The shop command's document says why it has no locales, with the settings request's answer.
TEST_F(ZelkCheckTest, ShopSaysInItsDocumentWhyItFailed) {
    http.answer("http://shop.example/appsettings.json",
                testing::FakeHttpClient::body("<html>404</html>", 404, "text/html"));
    struct Case {
        std::string url;
        std::string error;
        // Whether the document's "http" member holds an answer. It is null when the server gave
        // none, which tells a bad answer from a failed fetch.
        bool http;
    } cases[] = {
        {"http://shop.example/appsettings.json",
         "http://shop.example/appsettings.json answered HTTP 404, text/html; settings document not usable",
         true},
        {"http://unanswered.example/appsettings.json",
         "cannot fetch http://unanswered.example/appsettings.json", false},
    };
    for (const Case& c : cases) {
        const CheckRun result = run({"shop", c.url, "--json"});
        EXPECT_EQ(result.status, 1) << c.url;
        const auto document = reader.parse(result.out).value;
        ASSERT_TRUE(document) << result.out;
        // The start alone is compared, since further text may follow the expected words. A
        // document without an "error" member yields an empty string here, which fails the check
        // instead of dereferencing an empty optional.
        EXPECT_TRUE(document->stringMember("error").value_or("").starts_with(c.error)) << result.out;
        EXPECT_EQ(document->member("http")->isNull(), !c.http) << result.out;
    }
}

// Help and version on standard output with exit 0, for the tool and for each command; a usage error shows
// the command's own help on standard error.
TEST_F(ZelkCheckTest, HelpAndVersionGoToStandardOutput) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string outStart;
    } cases[] = {
        {{"--help"}, 0, "usage: zelk-check COMMAND"},
        {{"-h"}, 0, "usage: zelk-check COMMAND"},
        {{"help"}, 0, "usage: zelk-check COMMAND"},
        {{"--version"}, 0, "zelk-check 2."},
        {{"help", "nearest"}, 0, "usage: zelk-check nearest SOURCE --locale CODE --at LAT,LON"},
        {{"stores", "--help"}, 0, "usage: zelk-check stores SOURCE --locale CODE"},
        {{"shop", "http://x.example/", "-h"}, 0, "usage: zelk-check shop SETTINGS_URL"},
        {{"stores", kData + "suggest.json"}, 2, ""},
    };
    for (const Case& c : cases) {
        const CheckRun result = run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments[0];
        EXPECT_TRUE(result.out.starts_with(c.outStart)) << c.arguments[0] << ": " << result.out;
        // Ties the two together in both directions: success leaves standard error empty, and a
        // usage error must write something there.
        EXPECT_EQ(result.err.empty(), c.status == 0) << result.err;
    }
    // The stores command is given a source but no --locale, so this is a usage error although the
    // file itself exists.
    EXPECT_TRUE(contains(run({"stores", kData + "suggest.json"}).err, "usage: zelk-check stores"));
    // Help takes precedence over the work: the shop case above carries a settings address, yet
    // nothing may be fetched for it.
    EXPECT_TRUE(http.requests.empty());
}

// What the app keeps, read as the app reads it: a later member of one code replaces the earlier one, the
// lenient readings apply, and a document the app cannot use says why in the app's words.
TEST_F(ZelkCheckTest, SettingsReportWhatTheAppKeeps) {
    struct Case {
        std::string document;
        int status;
        std::optional<std::string> svHost;  // sv-SE's host in the report
        std::string warning;                // part of a warning, or "" for none expected
    } cases[] = {
        {R"({"sv-SE": {"urlHost": "http://first"}, "sv-SE": {"urlHost": "http://second"}})", 0,
         "http://second", "sv-SE: given more than once: the app keeps the last locale object"},
        {R"({"sv-SE": {"urlHost": "http://first"}, "sv-SE": "text"})", 0, "http://first",
         "sv-SE: the locale value is not an object"},
        {"\xEF\xBB\xBF"
         R"({"sv-SE": {"urlHost": "http://h", "n": 1e400, "s": "\udc00"}})",
         0, "http://h", ""},
        {"[{}]", 1, std::nullopt, "settings document not usable: the outermost value is not an object"},
        {R"({"sv-SE": 1})", 1, std::nullopt, "settings document not usable: no member is a locale object"},
        {R"({"sv-SE": {"urlHost": "http://h", "labelSearch": ")" + std::string(5000, 'x') + "\"}}", 1,
         std::nullopt,
         "settings document not usable: a text of 5000 bytes in the locale sv-SE (at most 4096)"},
        {"{\"sv-SE\": {}, \"pad\": \"" + std::string(5 * 1024 * 1024, 'x') + "\"}", 1, std::nullopt,
         "settings document not usable: 5242904 bytes (at most 4194304)"},
    };
    for (const Case& c : cases) {
        // The cases share one path, and truncation removes the previous document. The stream is a
        // temporary that closes at the end of its statement, so the file is complete before run()
        // reads it. Binary mode keeps the bytes exact, which the byte order mark and the reported
        // size depend on: 22 bytes before the padding, 5242880 of padding and 2 after it make
        // 5242904.
        const std::string path = ::testing::TempDir() + "settings-case.json";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.document;
        const CheckRun result = run({"settings", path, "--json"});
        EXPECT_EQ(result.status, c.status) << c.document;
        const auto report = reader.parse(result.out).value;
        ASSERT_TRUE(report) << result.out;
        const auto locales = report->member("locales");
        // A document that is not usable still yields a report with a "locales" member, but an
        // empty one: nothing is kept from it in part.
        EXPECT_EQ(locales->size(), c.svHost ? 1u : 0u) << c.document;
        if (c.svHost) {
            EXPECT_EQ(locales->member("sv-SE")->stringMember("host"), c.svHost) << c.document;
        }
        std::string warnings;
        for (JsonValue warning : report->member("warnings")->elements()) {
            warnings += *warning.asString() + "\n";
        }
        EXPECT_TRUE(contains(warnings, c.warning)) << c.document << "\n" << warnings;
        EXPECT_FALSE(contains(warnings, "not usable") && c.status == 0) << warnings;
    }
}

// Checks title, highlight, sale mark and link of the rows for a typed text, with a host given so
// that links can be completed.
TEST_F(ZelkCheckTest, SuggestShowsTheRowsTheListWouldShow) {
    const CheckRun result = run(
        {"suggest", kData + "suggest.json", "--text", "ham", "--host", "http://shop.example/se", "--json"});
    EXPECT_EQ(result.status, 0);
    const auto rows = reader.parse(result.out).value->member("rows");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    const JsonValue first = *rows->element(0);
    EXPECT_EQ(first.stringMember("title"), "Claw Hammer");
    // The highlight is a start and a length. In "Claw Hammer" the match for "ham" begins after the
    // five characters of "Claw " and is three long, and it ignores case.
    EXPECT_EQ(*first.member("highlight"), JsonValue::array({JsonValue::number(5), JsonValue::number(3)}));
    EXPECT_EQ(first.member("onSale")->asBool(), true);
    EXPECT_EQ(first.stringMember("url"), "http://shop.example/se/p/123");
    const JsonValue second = *rows->element(1);
    EXPECT_EQ(second.stringMember("title"), "Sledge hammer with a fibreglass…");
    EXPECT_EQ(second.member("onSale")->asBool(), false);  // JSON true is not the text "true"
    EXPECT_TRUE(second.member("url")->isNull());
}

// The mended readings as the list shows them: a decomposed name matches a precomposed text, and a link
// to another host gives no URL but the line the app logs when the row is chosen.
TEST_F(ZelkCheckTest, SuggestMatchesEquivalentTextAndRefusesLinksToOtherHosts) {
    const std::string path = ::testing::TempDir() + "suggest-hosts.json";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << R"({"productList": {"byProduct": [{"productname": "Cafe\u0301 Noir", "href": "@evil.invalid/"}]}})";
    const CheckRun result =
        run({"suggest", path, "--text", "caf\u00e9", "--host", "https://m.shop.example", "--json"});
    const auto report = reader.parse(result.out).value;
    ASSERT_TRUE(report) << result.out;
    const JsonValue row = *report->member("rows")->element(0);
    // The length counts the title's own characters, not the typed ones: "Cafe" plus the combining
    // accent is five, although the typed text has four.
    EXPECT_EQ(*row.member("highlight"), JsonValue::array({JsonValue::number(0), JsonValue::number(5)}));
    EXPECT_TRUE(row.member("url")->isNull());
    ASSERT_EQ(report->member("log")->size(), 1u);
    EXPECT_TRUE(report->member("log")->element(0)->asString()->starts_with("suggestion link not loaded"));
}

// A body that is not JSON gives status 1 and two log lines in a fixed order, first the body as
// received and then the parser's error, so a reader of the log sees what the error refers to.
TEST_F(ZelkCheckTest, SuggestReportsTheLogLinesOfAnUnusableResponse) {
    std::ofstream(::testing::TempDir() + "page.html") << "<html>500</html>";
    const CheckRun result = run({"suggest", ::testing::TempDir() + "page.html", "--text", "ham", "--json"});
    EXPECT_EQ(result.status, 1);
    const auto log = reader.parse(result.out).value->member("log");
    ASSERT_EQ(log->size(), 2u);
    EXPECT_EQ(log->element(0)->asString(), "<html>500</html>");
    EXPECT_TRUE(log->element(1)->asString()->starts_with("JSON parse error: "));
}

// Status 1 with empty output means that the text gives no URL, status 2 that the command line is
// wrong. Two-character texts such as "ab" and "dr" are refused, while "a b" and "ö l" with three
// characters pass, so the space counts and the length is not measured in bytes.
TEST_F(ZelkCheckTest, UrlCommandsPrintTheUrlOrNothing) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out;
    } cases[] = {
        {{"search-url", "--template", "http://s/?q=%s&alt=%s", "--text", "a b"},
         0,
         "http://s/?q=a%20b&alt=a%20b\n"},
        {{"search-url", "--template", "http://s/?q=%s", "--text", "åäö"}, 0, "http://s/?q=%E5%E4%F6\n"},
        {{"search-url", "--template", "http://s/?q=%s", "--text", "hammare & spik"},
         0,
         "http://s/?q=hammare%20%26%20spik\n"},
        {{"search-url", "--template", "http://s/?q=%s", "--text", "ab"}, 1, ""},
        {{"search-url", "--template", "http://s/?q=%s", "--text", "10 €"}, 1, ""},
        {{"suggest-url", "--prefix", "http://s/suggest?q=", "--text", "ö l"},
         0,
         "http://s/suggest?q=%25C3%25B6%2520l\n"},
        {{"suggest-url", "--prefix", "http://s/suggest?q=", "--text", "dr"}, 1, ""},
        {{"search-url", "--text", "abc"}, 2, ""},
        {{"frobnicate"}, 2, ""},
        {{"suggest", kData + "suggest.json"}, 2, ""},
    };
    for (const Case& c : cases) {
        const CheckRun result = run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments[0] << " " << result.err;
        EXPECT_EQ(result.out, c.out) << c.arguments[0];
        if (c.status != 0) {
            EXPECT_FALSE(result.err.empty());
        }
    }
}

// An entry that cannot be used is left out of the list with a warning, while the remaining stores
// keep their order and the status stays 0.
TEST_F(ZelkCheckTest, StoresListTheRecordsInOrderAndWarnAboutWhatTheMapSkips) {
    const std::string directory = std::string(ZELK_TEST_DATA_DIR) + "/stores/three-stores.json";
    const CheckRun result = run({"stores", directory, "--locale", "en-GB", "--json"});
    EXPECT_EQ(result.status, 0);
    const auto document = reader.parse(result.out).value;
    ASSERT_TRUE(document);
    const auto stores = document->member("stores");
    // Entry 1 of the file is skipped, so positions in this list and entry numbers in the warnings
    // part ways after it: the second store here comes from a later entry.
    ASSERT_EQ(stores->size(), 2u);
    const JsonValue first = *stores->element(0);
    EXPECT_EQ(first.member("latitude")->asNumber(), 59.3326);
    EXPECT_EQ(first.stringMember("address"), "Kungsgatan 12\n111 43 Stockholm");
    EXPECT_EQ(first.stringMember("holidayOpeningTimes"), "24/12, Stängt\n31/12, 10-15");
    // en-GB day names match none of the Swedish keys: both columns empty.
    EXPECT_EQ(first.stringMember("openingTimesDays"), "");
    EXPECT_TRUE(stores->element(1)->member("telephone")->isNull());
    std::string warnings;
    for (JsonValue warning : document->member("warnings")->elements()) {
        warnings += *warning.asString() + "\n";
    }
    EXPECT_TRUE(contains(warnings, "entry 1 has no \"storesLocation\" object: skipped")) << warnings;
    EXPECT_TRUE(contains(
        warnings,
        "entry 0 (Zelk Kungsgatan): opening-hours keys that give no row in en-GB: \"Lö\", \"Må-Fr\", \"Sö\""))
        << warnings;

    // The same file in the locale whose day names match its keys: the rows appear in the order of
    // the week, and the warning about keys without a row is gone.
    const CheckRun swedish = run({"stores", directory, "--locale", "sv-SE", "--json"});
    EXPECT_EQ(reader.parse(swedish.out).value->member("stores")->element(0)->stringMember("openingTimesDays"),
              "Må-Fr\nLö\nSö");
    EXPECT_FALSE(contains(swedish.out, "give no row"));
    EXPECT_TRUE(contains(run({"stores", directory, "--locale", "de-DE"}).err, "de-DE has no day names"));
    // Valid JSON that holds no stores is unusable input, status 1, since the command line itself
    // is complete.
    EXPECT_EQ(run({"stores", kData + "suggest.json", "--locale", "sv-SE"}).status, 1);
}

// Asks from a position in the data's second store's neighbourhood and checks both the store chosen
// and the map region, then the limits of the --at argument.
TEST_F(ZelkCheckTest, NearestGivesTheClosestStoreAndTheRegionTheMapWouldSet) {
    const std::string directory = std::string(ZELK_TEST_DATA_DIR) + "/stores/three-stores.json";
    const CheckRun result =
        run({"nearest", directory, "--locale", "sv-SE", "--at", "57.6089,11.9746", "--json"});
    EXPECT_EQ(result.status, 0);
    const auto document = reader.parse(result.out).value;
    ASSERT_TRUE(document) << result.out;
    EXPECT_EQ(document->member("closest")->member("index")->asNumber(), 1);  // index among the records
    EXPECT_EQ(document->member("closest")->stringMember("title"), "Zelk Nordstan");
    const auto region = document->member("region");
    EXPECT_NEAR(*region->member("latitudeSpan")->asNumber(), 0.125, 1e-3);
    EXPECT_DOUBLE_EQ(*region->member("longitudeSpan")->asNumber(), 0.028);
    EXPECT_NEAR(*region->member("centerLongitude")->asNumber(), 11.9746, 1e-9);
    // Malformed pairs, coordinates out of range and values that are not finite are all usage
    // errors. The texts nan and inf need their own cases because number parsers commonly accept
    // them.
    for (const char* at :
         {"57.6", "north,south", "57.6,", ",11.9", "200,18", "57.6,180.5", "-90.1,0", "nan,0", "0,inf"}) {
        EXPECT_EQ(run({"nearest", directory, "--locale", "sv-SE", "--at", at}).status, 2) << at;
    }
    // The limits themselves are valid: latitude -90 and longitude 180 pass, while -90.1 and 180.5
    // above do not.
    EXPECT_EQ(run({"nearest", directory, "--locale", "sv-SE", "--at", "-90,180"}).status, 0);
    // With no store to choose from, the document is still written and says so with a null
    // "closest", next to status 1.
    const CheckRun none =
        run({"nearest", kData + "suggest.json", "--locale", "sv-SE", "--at", "1,2", "--json"});
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(reader.parse(none.out).value->member("closest")->isNull());
}

// Latitude 95 and longitude 190 lie beyond 90 and 180. Such a store must not be chosen or keep the
// valid one from being found, but it is warned about by both commands and stays in the stores
// list.
TEST_F(ZelkCheckTest, AStoreOffTheEarthIsWarnedAboutAndHidesNoClosestStore) {
    const std::string directory = std::string(ZELK_TEST_DATA_DIR) + "/stores/off-the-earth.json";
    const CheckRun nearest = run({"nearest", directory, "--locale", "en-GB", "--at", "78.2,15.6"});
    EXPECT_EQ(nearest.status, 0);
    EXPECT_TRUE(contains(nearest.out, "closest: 0. Zelk Stockholm")) << nearest.out;
    const std::string warning =
        "entry 1 (Zelk Nowhere) stands at (95.000000, 190.000000), which is no place on the Earth";
    // The streams are joined because the test fixes the warning's wording, not the stream it goes
    // to.
    EXPECT_TRUE(contains(nearest.out + nearest.err, warning)) << nearest.out << nearest.err;
    const CheckRun stores = run({"stores", directory, "--locale", "en-GB"});
    EXPECT_TRUE(contains(stores.out + stores.err, warning)) << stores.out << stores.err;
    EXPECT_TRUE(contains(stores.out, "1. Zelk Nowhere")) << stores.out;
}

// Feeds each file of the suite to four commands. The files may be valid or broken JSON, so either
// 0 or 1 is accepted, but not 2, and the report itself must parse whatever the input was.
TEST_F(ZelkCheckTest, NoInputOfTheConformanceSuiteCrashesACommand) {
    const auto folder = std::filesystem::path(ZELK_TEST_DATA_DIR) / "jsontestsuite/test_parsing";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // The loop variable is a std::string, not a const char*, so the comparisons below compare
        // text and not pointers.
        for (const std::string command : {"settings", "suggest", "stores", "nearest"}) {
            std::vector<std::string> arguments{command, entry.path().string(), "--json"};
            // Adds the options that the command requires. Without them it would stop at a usage
            // error before reading the file, and the input would go untested.
            if (command == "suggest") {
                arguments.insert(arguments.end(), {"--text", "abc"});
            } else if (command == "stores") {
                arguments.insert(arguments.end(), {"--locale", "sv-SE"});
            } else if (command == "nearest") {
                arguments.insert(arguments.end(), {"--locale", "sv-SE", "--at", "59.3,18.0"});
            }
            const CheckRun result = run(arguments);
            EXPECT_TRUE(result.status == 0 || result.status == 1) << command << " " << entry.path();
            EXPECT_TRUE(reader.parse(result.out).value.has_value()) << command << " " << entry.path();
        }
        ++files;
    }
    // A loop over an empty or partly copied folder would pass without testing much, so the number
    // of files is checked as well.
    EXPECT_GT(files, 300);
}

}  // namespace
}  // namespace zelk

namespace zelk {
namespace {

// The function takes a byte count, so the limits can be tested without a file of that size. The
// cap of 256 MiB is 268435456 bytes and three quarters of it 201326592: that size gives no
// warning, one byte more gives the first, and one byte over the cap gives the second, which quotes
// the message for a directory too large to show.
TEST(ZelkCheckDirectorySize, WarnsWithinAQuarterOfTheCapAndOverIt) {
    constexpr std::size_t cap = 256u * 1024 * 1024;
    EXPECT_EQ(ZelkCheck::directorySizeWarning(cap / 2), std::nullopt);
    EXPECT_EQ(ZelkCheck::directorySizeWarning(cap - cap / 4), std::nullopt);
    const auto near = ZelkCheck::directorySizeWarning(cap - cap / 4 + 1);
    ASSERT_TRUE(near);
    EXPECT_NE(near->find("within a quarter of the app's cap"), std::string::npos) << *near;
    const auto over = ZelkCheck::directorySizeWarning(cap + 1);
    ASSERT_TRUE(over);
    EXPECT_NE(over->find("The Zelk store directory is too large to show."), std::string::npos) << *over;
}

}  // namespace
}  // namespace zelk
