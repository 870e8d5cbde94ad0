// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/simdjson/SimdJsonReader.h"
#include "search/SuggestionRow.h"
#include "tests/fakes/CapturingLogSink.h"
#include "tests/unit/ParameterName.h"

namespace zelk {
namespace {

using Range = std::pair<std::size_t, std::size_t>;

// Invalid JSON is reported as a failure of the calling test, with the reader's error, and the test
// goes on with a default value instead of reading an empty optional. The reader ends with this
// function, so the returned value must not depend on it.
JsonValue parse(const std::string& json) {
    SimdJsonReader reader;
    JsonParseResult result = reader.parse(json);
    EXPECT_TRUE(result.value.has_value()) << result.error;
    return result.value.value_or(JsonValue());
}

// Built without the parser, so a failing highlight case cannot be down to the reading of JSON.
JsonValue named(const std::string& name) {
    return JsonValue::object({{"productname", JsonValue::string(name)}});
}

// In UTF-8 it takes four bytes, so limits counted in bytes, in characters and in UTF-16 units
// would cut a name holding it at different places.
const std::string kGrin = "\U0001F600";  // two UTF-16 code units

struct LimitCase {
    std::string name;
    std::string shown;
};

class SuggestionRowNameLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(SuggestionRowNameLimit, Shown) {
    EXPECT_EQ(SuggestionRow::limitName(GetParam().name), GetParam().shown);
}

// The bound lies between 31 and 32 units: 31 letters are shown whole, while 32 become the first 31
// and an ellipsis, which itself comes on top of the 31. Thirty letters and "ö" are 32 bytes but 31
// units, so that name stays whole.
INSTANTIATE_TEST_SUITE_P(
    Lengths, SuggestionRowNameLimit,
    ::testing::Values(LimitCase{"", ""}, LimitCase{std::string(31, 'a'), std::string(31, 'a')},
                      LimitCase{std::string(32, 'a'), std::string(31, 'a') + "…"},
                      LimitCase{std::string(40, 'a'), std::string(31, 'a') + "…"},
                      // Counted in UTF-16: "ö" is one unit, a character outside the BMP two.
                      LimitCase{std::string(30, 'a') + "ö", std::string(30, 'a') + "ö"},
                      LimitCase{std::string(29, 'a') + kGrin, std::string(29, 'a') + kGrin},
                      LimitCase{std::string(30, 'a') + kGrin, std::string(30, 'a') + "…"},
                      // A surrogate pair across the cut is left out whole rather than halved.
                      LimitCase{std::string(30, 'a') + kGrin + "bcd", std::string(30, 'a') + "…"},
                      LimitCase{std::string(29, 'a') + kGrin + "bcd", std::string(29, 'a') + kGrin + "…"},
                      LimitCase{[] {
                                    std::string s;
                                    // Sixteen pairs make 32 units, one over the bound.
                                    for (int i = 0; i < 16; ++i)
                                        s += kGrin;
                                    return s;
                                }(),
                                [] {
                                    std::string s;
                                    // The cut after 31 units would fall inside the sixteenth pair,
                                    // so fifteen pairs, or 30 units, remain.
                                    for (int i = 0; i < 15; ++i)
                                        s += kGrin;
                                    return s + "…";
                                }()},
                      // Bytes that are no UTF-8 still give a valid name of defined length.
                      LimitCase{"a\xff"
                                "b",
                                "a\uFFFD"
                                "b"},
                      LimitCase{std::string(40, '\xff'),
                                [] {
                                    std::string s;
                                    // A bad byte counts as one replacement character of one unit:
                                    // 40 of them are over the bound and 31 stay.
                                    for (int i = 0; i < 31; ++i)
                                        s += "\uFFFD";
                                    return s + "…";
                                }()}),
    [](const auto& info) {
        // The byte length alone would not do as a name, since gtest needs unique ones and several
        // cases share a length: 32 letters "a" and 30 of them with "ö" are both 32 bytes. The
        // index tells them apart.
        return zelk::testing::parameterName(info.index, {std::to_string(info.param.name.size()) + "Bytes"});
    });

struct VersionCase {
    std::string version;
    bool atLeast6;
};

TEST(SuggestionRow, SystemVersionComparedNumberByNumber) {
    // Compared as text, "10.0" would sort before "6.0". A missing part counts as zero, so "6"
    // equals "6.0", leading zeros do not matter, and text after the numbers does no harm. The last
    // version is too large for a signed 64-bit integer and must still count as the higher one, not
    // wrap round or throw.
    for (const VersionCase& c :
         {VersionCase{"5.1.1", false}, VersionCase{"5.9.9", false}, VersionCase{"", false},
          VersionCase{"6.0", true}, VersionCase{"6", true}, VersionCase{"6.0.1", true},
          VersionCase{"06.00", true}, VersionCase{"10.0", true}, VersionCase{"12", true},
          VersionCase{"6.1.0-13-amd64", true}, VersionCase{"100000000000000000000", true}}) {
        EXPECT_EQ(SuggestionRow::systemVersionAtLeast(c.version, "6.0"), c.atLeast6) << c.version;
    }
    // The shorter version is filled up with zero: 6.0.0 is below 6.0.1.
    EXPECT_FALSE(SuggestionRow::systemVersionAtLeast("6.0", "6.0.1"));
    // 10 is above 9 as a number, though "6.10" sorts before "6.9" as text.
    EXPECT_TRUE(SuggestionRow::systemVersionAtLeast("6.10", "6.9"));
}

struct HighlightCase {
    std::string name;
    // Absent and empty search texts are separate cases, and neither may highlight anything.
    std::optional<std::string> searchText;
    std::string systemVersion;
    // Start and length, not start and end: {5, 3} is the "Ham" of "Claw Hammer".
    std::optional<Range> highlight;
};

class SuggestionRowHighlight : public ::testing::TestWithParam<HighlightCase> {};

// Calling make() rather than a search function tests the version gate, the name limit and the
// search together, as the range has to fit the title that is shown.
TEST_P(SuggestionRowHighlight, Range) {
    const HighlightCase& c = GetParam();
    EXPECT_EQ(SuggestionRow::make(named(c.name), c.searchText, c.systemVersion).highlight, c.highlight);
}

// In "Professional Fibreglass Sledgehammer" the last word starts at unit 24 and needs 12 units,
// but the cut at 31 leaves seven of them, so there is no match. "Hammer" at 24 ends at 30 and
// fits. In the decomposed "Café Noir" the match for "é n" covers e, the accent, the space and N,
// which gives {3, 4}; in the composed spelling it is one unit shorter. Of several occurrences the
// first is taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, SuggestionRowHighlight,
    ::testing::Values(
        HighlightCase{"Claw Hammer", "ham", "6.0", Range{5, 3}},
        HighlightCase{"Claw Hammer", "HAM", "12", Range{5, 3}},
        HighlightCase{"Claw Hammer", "claw hammer", "10.0", Range{0, 11}},
        HighlightCase{"Hammer, claw hammer", "hammer", "6.0", Range{0, 6}},
        HighlightCase{"Claw Hammer", "ham", "5.1.1", std::nullopt},
        HighlightCase{"Claw Hammer", "xyz", "6.0", std::nullopt},
        HighlightCase{"Claw Hammer", "", "6.0", std::nullopt},
        HighlightCase{"Claw Hammer", std::nullopt, "6.0", std::nullopt},
        HighlightCase{"Claw Hammer", "a\xff", "6.0", std::nullopt},
        // Only the shown name counts: an occurrence past the cut, or running into it, colours nothing.
        HighlightCase{"Professional Fibreglass Shaft Claw Hammer", "hammer", "6.0", std::nullopt},
        HighlightCase{"Professional Fibreglass Sledgehammer", "sledgehammer", "6.0", std::nullopt},
        HighlightCase{"Professional Fibreglass Hammer 16 oz", "hammer", "6.0", Range{24, 6}},
        // Positions are UTF-16 units of the title, whatever the UTF-8 lengths.
        HighlightCase{"Åsa ÖL", "öl", "6.0", Range{4, 2}},
        HighlightCase{kGrin + " Hammer", "ham", "6.0", Range{3, 3}},
        // "İ" lower-cases to two characters: later positions still map, a match inside it cannot.
        HighlightCase{"İzmir Hammer", "ham", "6.0", Range{6, 3}},
        HighlightCase{"İzmir Hammer", "i", "6.0", std::nullopt},
        // Canonically equivalent spellings match both ways; the range is in the title's own units.
        HighlightCase{"Cafe\u0301 Noir", "caf\u00e9", "6.0", Range{0, 5}},
        HighlightCase{"Caf\u00e9 Noir", "cafe\u0301", "6.0", Range{0, 4}},
        HighlightCase{"Cafe\u0301 Noir", "\u00e9 n", "6.0", Range{3, 4}},
        HighlightCase{"Caf\u00e9 Noir", "e\u0301 n", "6.0", Range{3, 3}},
        HighlightCase{"A\u030Angstr\u00f6m", "\u00e5ngstro\u0308m", "6.0", Range{0, 9}},
        // A bare letter does not match the composed character it is part of.
        HighlightCase{"Cafe\u0301 Noir", "cafe", "6.0", std::nullopt},
        HighlightCase{"Caf\u00e9 Noir", "cafe", "6.0", std::nullopt},
        // Release numbers of distributions close a gate fed with them, which is why the app feeds it the
        // version that stands for styled text.
        HighlightCase{"Claw Hammer", "ham", "v23.12", std::nullopt},
        HighlightCase{"Claw Hammer", "ham", kSystemVersionWithStyledText, Range{5, 3}}),
    [](const auto& info) {
        return zelk::testing::parameterName(
            info.index,
            {info.param.name, info.param.searchText.value_or("NoText"), info.param.systemVersion});
    });

// The member is compared as text and must not be turned into a boolean first: even the JSON value
// true does not count as a sale.
TEST(SuggestionRow, OnSaleOnlyForTheExactText) {
    struct Case {
        const char* json;
        bool onSale;
    };
    for (const Case& c :
         {Case{R"({"onsale":"true"})", true}, Case{R"({"onsale":"True"})", false},
          Case{R"({"onsale":"yes"})", false}, Case{R"({"onsale":"true "})", false},
          Case{R"({"onsale":true})", false}, Case{R"({"onsale":null})", false}, Case{R"({})", false}}) {
        EXPECT_EQ(SuggestionRow::make(parse(c.json), "x", "6.0").onSale, c.onSale) << c.json;
    }
}

TEST(SuggestionRow, MembersOfAFullSuggestion) {
    const SuggestionRow row = SuggestionRow::make(
        parse(R"({"productname":"Claw Hammer","onsale":"true","price":"1 299,00 kr","href":"/p/123"})"),
        "ham", "6.0");
    EXPECT_EQ(row.title, "Claw Hammer");
    EXPECT_EQ(row.highlight, (Range{5, 3}));
    EXPECT_EQ(row.price, "1 299,00 kr");
    EXPECT_TRUE(row.onSale);
    // The link stays as the document has it; joining it to the host is left to productPageUrl().
    EXPECT_EQ(row.href, "/p/123");
}

TEST(SuggestionRow, MistypedOrMissingMembersCountAsAbsent) {
    // The first document has each member in a wrong kind. The last two are no objects at all, so
    // looking up a member must cope with an array and a string as well.
    for (const char* json : {R"({"productname":7,"price":null,"href":["/p/1"],"onsale":1})", R"({})", R"([])",
                             R"("Claw Hammer")"}) {
        // Wrapped in an array, since a lone string is no document.
        const SuggestionRow row = SuggestionRow::make(
            parse(std::string("[") + json + "]").element(0).value_or(JsonValue()), "ham", "6.0");
        // Title and price fall back to an empty text, while a missing link stays distinguishable
        // as no value.
        EXPECT_EQ(row.title, "") << json;
        EXPECT_EQ(row.highlight, std::nullopt) << json;
        EXPECT_EQ(row.price, "") << json;
        EXPECT_FALSE(row.onSale) << json;
        EXPECT_EQ(row.href, std::nullopt) << json;
    }
}

// A product link is loaded only on the shop's own host: a joined text whose host is another one (user
// information, a longer host name, a broken URL) loads nothing and says so once.
TEST(SuggestionRow, ProductPageOnlyOnTheShopsHost) {
    struct Case {
        std::string host;
        std::string href;
        // No value means that the link is refused.
        std::optional<std::string> url;
    };
    const Case cases[] = {
        {"https://m.shop.example", "/p/123", "https://m.shop.example/p/123"},
        {"https://m.shop.example/se", "/p/123?c=1#top", "https://m.shop.example/se/p/123?c=1#top"},
        {"https://m.shop.example/", "@evil.invalid/", "https://m.shop.example/@evil.invalid/"},
        {"https://M.Shop.Example", "/p/1", "https://M.Shop.Example/p/1"},
        {"https://m.shop.example", ":8443/p/1", "https://m.shop.example:8443/p/1"},
        {"https://m.shop.example", "@evil.invalid/", std::nullopt},
        {"https://m.shop.example", ".evil.invalid/p/1", std::nullopt},
        {"https://m.shop.example", "%40evil.invalid/", std::nullopt},
        {"https://m.shop.example", "\\@evil.invalid/", std::nullopt},
        {"https://user@m.shop.example", "@evil.invalid/", std::nullopt},
        {"not a url", "/p/1", std::nullopt},
    };
    for (const Case& c : cases) {
        // The sink is passed to nothing: its construction is what makes it receive log lines. A
        // new one for each case keeps the count below to that case.
        testing::CapturingLogSink log;
        EXPECT_EQ(SuggestionRow::productPageUrl(c.host, c.href), c.url) << c.host << " + " << c.href;
        // A refusal logs exactly one line and an accepted link none.
        EXPECT_EQ(log.lines.size(), c.url ? 0u : 1u) << c.host << " + " << c.href;
    }
    testing::CapturingLogSink log;
    SuggestionRow::productPageUrl("https://m.shop.example", "@evil.invalid/");
    EXPECT_EQ(log.lines, std::vector<std::string>{"suggestion link not loaded: it leads to the host "
                                                  "evil.invalid, not the shop's host m.shop.example"});
}

}  // namespace
}  // namespace zelk
