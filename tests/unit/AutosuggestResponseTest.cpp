// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/simdjson/SimdJsonReader.h"
#include "search/AutosuggestResponse.h"

namespace zelk {
namespace {

// Runs JSON bodies through a SimdJsonReader into AutosuggestResponse::read and checks the two
// things that come out: the suggestions and the lines to log. A body with an array at
// productList.byProduct gives a list, even an empty one, and no log lines. Any other body tried
// here gives no list and exactly two lines, the body first and then the reason. The reason is this
// fixed sentence when the JSON parses but the array is not there, and the reader's own error when
// it does not parse.
const std::string kRefused = "couldn't parse autosuggest service response for some reason.";

TEST(AutosuggestResponse, EmptyByProductIsAnEmptyListWithoutLog) {
    SimdJsonReader reader;
    const AutosuggestResponse response =
        AutosuggestResponse::read(reader, R"({"productList":{"byProduct":[]}})");
    ASSERT_TRUE(response.suggestions.has_value());
    EXPECT_TRUE(response.suggestions->empty());
    EXPECT_TRUE(response.logLines.empty());
}

// Elements are not filtered or checked: the bare string between the two objects keeps its place,
// so code that walks the list must expect an element that is not an object. The onsale value stays
// the string "true" and does not become a boolean.
TEST(AutosuggestResponse, SuggestionsAreKeptAsParsedInOrder) {
    SimdJsonReader reader;
    const AutosuggestResponse response = AutosuggestResponse::read(reader, R"({
        "other": 1,
        "productList": {"byProduct": [
            {"productname": "Claw Hammer", "onsale": "true", "price": "129 kr", "href": "/p/123"},
            "not an object",
            {"productname": "Drill"}
        ], "byCategory": []}
    })");
    ASSERT_TRUE(response.suggestions.has_value());
    ASSERT_EQ(response.suggestions->size(), 3u);
    const JsonValue& first = (*response.suggestions)[0];
    EXPECT_EQ(first.stringMember("productname"), "Claw Hammer");
    EXPECT_EQ(first.stringMember("onsale"), "true");
    EXPECT_EQ(first.stringMember("price"), "129 kr");
    EXPECT_EQ(first.stringMember("href"), "/p/123");
    EXPECT_EQ((*response.suggestions)[1], JsonValue::string("not an object"));
    EXPECT_EQ((*response.suggestions)[2].stringMember("productname"), "Drill");
    EXPECT_TRUE(response.logLines.empty());
}

TEST(AutosuggestResponse, JsonWithoutTheArrayLogsBodyAndReason) {
    SimdJsonReader reader;
    // Each body is valid JSON with the array missing, of another type, or at another level. The
    // last two wrap an object in an array, which must not be searched for the member.
    for (const std::string body : {
             R"({"productList":{}})",
             R"({"productList":null})",
             R"({"byProduct":[]})",
             R"({"productList":{"byProduct":{}}})",
             R"({"productList":{"byProduct":null}})",
             R"({"productList":[{"byProduct":[]}]})",
             R"([{"productList":{"byProduct":[]}}])",
         }) {
        const AutosuggestResponse response = AutosuggestResponse::read(reader, body);
        EXPECT_FALSE(response.suggestions.has_value()) << body;
        EXPECT_EQ(response.logLines, (std::vector<std::string>{body, kRefused})) << body;
    }
}

TEST(AutosuggestResponse, BodyThatIsNotJsonLogsBodyAndReaderError) {
    SimdJsonReader reader;
    const std::string page = "<html><body><h1>500 Internal Server Error</h1></body></html>";
    // The expected reason comes from the reader itself, so the test does not depend on the
    // parser's wording.
    const JsonParseResult expected = reader.parse(page);
    ASSERT_FALSE(expected.value.has_value());
    ASSERT_FALSE(expected.error.empty());

    const AutosuggestResponse response = AutosuggestResponse::read(reader, page);
    EXPECT_FALSE(response.suggestions.has_value());
    EXPECT_EQ(response.logLines, (std::vector<std::string>{page, "JSON parse error: " + expected.error}));

    // A huge error page is logged as its first kilobyte, marked as cut, with its line breaks escaped.
    const std::string huge = "<pre>\n" + std::string(30 * 1024 * 1024, 'x');
    const AutosuggestResponse cut = AutosuggestResponse::read(reader, huge);
    ASSERT_EQ(cut.logLines.size(), 2u);
    // The cut counts bytes of the raw body, before escaping: "<pre>" and the line break are 6
    // bytes, so 1024 - 6 = 1018 x's follow. The break then prints as two characters, which makes
    // the kept text 1025 long. The total is 30 * 1024 * 1024 + 6 = 31457286.
    EXPECT_EQ(cut.logLines[0], "<pre>\\n" + std::string(1024 - 6, 'x') + " [cut: 31457286 bytes in all]");

    // A truncated body and an empty one are reader failures too, not the other kind.
    for (const std::string& body : {std::string(R"({"productList":{"byProduct":[)"), std::string()}) {
        const AutosuggestResponse broken = AutosuggestResponse::read(reader, body);
        EXPECT_FALSE(broken.suggestions.has_value());
        ASSERT_EQ(broken.logLines.size(), 2u);
        EXPECT_EQ(broken.logLines[0], body);
        // rfind with position 0 can match only at the start, so this tests for the prefix; the
        // next check requires a reason after it.
        EXPECT_EQ(broken.logLines[1].rfind("JSON parse error: ", 0), 0u) << broken.logLines[1];
        EXPECT_GT(broken.logLines[1].size(), std::string("JSON parse error: ").size());
    }
}

}  // namespace
}  // namespace zelk
