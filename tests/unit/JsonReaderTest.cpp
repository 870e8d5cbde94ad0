// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "platform/JsonWriter.h"
#include "platform/simdjson/SimdJsonReader.h"

namespace zelk {
namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::string nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Nesting depth of a document that parses: the reader gives no tree deeper than its limit.
int depthOf(const JsonValue& value) {
    int deepest = 0;
    for (JsonValue element : value.elements()) {
        deepest = std::max(deepest, depthOf(element));
    }
    for (JsonValue::Member member : value.members()) {
        deepest = std::max(deepest, depthOf(member.value));
    }
    return value.isArray() || value.isObject() ? deepest + 1 : deepest;
}

TEST(JsonReader, ConformanceSuite) {
    const std::filesystem::path folder =
        std::filesystem::path(ZELK_TEST_DATA_DIR) / "jsontestsuite/test_parsing";
    SimdJsonReader reader;
    int accepted = 0, rejected = 0, either = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const std::string bytes = readFile(entry.path());
        const JsonParseResult result = reader.parse(bytes);
        if (name.starts_with("y_")) {
            // Scalars at the top level are refused by design: the outermost value must be a container.
            const auto first = bytes.find_first_not_of(" \t\r\n");
            const bool container = first != std::string::npos && (bytes[first] == '[' || bytes[first] == '{');
            if (container) {
                EXPECT_TRUE(result.value.has_value()) << name << ": " << result.error;
                ++accepted;
            } else {
                EXPECT_FALSE(result.value.has_value()) << name;
                EXPECT_FALSE(result.error.empty()) << name;
            }
        } else if (name.starts_with("n_")) {
            EXPECT_FALSE(result.value.has_value()) << name;
            EXPECT_FALSE(result.error.empty()) << name;
            ++rejected;
        } else {
            if (result.value) {
                EXPECT_LE(depthOf(*result.value), JsonReader::kMaximumDepth + 1) << name;
            }
            ++either;
        }
    }
    EXPECT_GT(accepted, 50);
    EXPECT_GT(rejected, 100);
    EXPECT_GT(either, 10);
}

TEST(JsonReader, NestingLimitIsThirtyTwoLevels) {
    SimdJsonReader reader;
    // The outermost value and 32 levels nested inside it parse; one more level fails.
    EXPECT_TRUE(reader.parse(nested(33)).value.has_value());
    const JsonParseResult tooDeep = reader.parse(nested(34));
    EXPECT_FALSE(tooDeep.value.has_value());
    EXPECT_FALSE(tooDeep.error.empty());
    // The parser is reused: a small document after a failed deep one still parses.
    EXPECT_TRUE(reader.parse("{\"a\":1}").value.has_value());
}

// Documents RFC 8259 allows but a strict reader refuses: each is read, with the value the comment gives,
// and the errors around them still fail. "first" is the outermost value's first element or member.
TEST(JsonReader, LenientReadingOfValidDocuments) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string replacement = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        std::string document;
        std::optional<JsonValue> first;  // absent: the parse fails
    };
    const Case cases[] = {
        {bom + R"({"a":"x"})", JsonValue::string("x")},
        {bom + "[1]", JsonValue::number(1)},
        {bom, std::nullopt},
        {bom + bom + "[]", std::nullopt},  // only one mark is skipped
        // Integers beyond 64 bits: the nearest double.
        {"[18446744073709551616]", JsonValue::number(18446744073709551616.0)},
        {"[-9223372036854775809]", JsonValue::number(-9223372036854775809.0)},
        {"[123456789012345678901234567890]", JsonValue::number(1.2345678901234568e29)},
        {"[18446744073709551615]", JsonValue::number(18446744073709551615.0)},  // still 64 bits
        // Beyond a double's range: null, the rest of the document as it is.
        {R"({"lat":1e400,"b":2})", JsonValue::null()},
        {"[-1e400, 2]", JsonValue::null()},
        {"[1e-400]", JsonValue::number(0)},
        {"[0.4e006699999999999999999999999999]", JsonValue::null()},
        // Unpaired surrogate escapes: U+FFFD; a pair stays the character it encodes.
        {R"(["\ud800"])", JsonValue::string(replacement)},
        {R"(["a\udc00b"])", JsonValue::string("a" + replacement + "b")},
        {R"(["\ud800\u0041"])", JsonValue::string(replacement + "A")},
        {R"(["\udc00\ud800"])", JsonValue::string(replacement + replacement)},
        {R"(["\ud83d\ude00", "\ud800"])", JsonValue::string("\xF0\x9F\x98\x80")},
        {R"({"\udfff":1})", JsonValue::number(1)},
        // What looks like a mend inside a string is text; an escaped backslash is not an escape's start.
        {R"(["\\ud800", 1e400])", JsonValue::string("\\ud800")},
        {R"(["1e400", "\ud800"])", JsonValue::string("1e400")},
        // Mending leaves other faults to fail, and scalars at the top are still refused.
        {"[1e400, 01]", std::nullopt},
        {R"(["\ud800", "\x"])", std::nullopt},
        {R"(["\ud800)", std::nullopt},
        {"1e400", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"{9999E9999:1}", std::nullopt},
        {"[" + nested(33) + ",1e400]", std::nullopt},  // deeper than 32 levels
    };
    auto firstOf = [](const JsonValue& value) -> std::optional<JsonValue> {
        for (JsonValue element : value.elements()) {
            return element;
        }
        for (JsonValue::Member member : value.members()) {
            return member.value;
        }
        return std::nullopt;
    };
    SimdJsonReader reader;
    for (const Case& c : cases) {
        const JsonParseResult result = reader.parse(c.document);
        if (!c.first) {
            EXPECT_FALSE(result.value) << c.document;
            EXPECT_FALSE(result.error.empty()) << c.document;
            continue;
        }
        ASSERT_TRUE(result.value) << c.document << ": " << result.error;
        EXPECT_EQ(firstOf(*result.value), c.first) << c.document;
    }
    // The value after a mended one is read where it stands.
    EXPECT_EQ(reader.parse(R"({"lat":1e400,"b":2})").value->member("b")->asNumber(), 2);
    EXPECT_EQ(reader.parse(R"({"\udfff":1})").value->member(replacement)->asNumber(), 1);
}

TEST(JsonReader, TreeKeepsDocumentOrderTypesAndNull) {
    SimdJsonReader reader;
    const auto value = reader.parse(R"({"z":1,"a":[true,null,"x",-2.5,18446744073709551615],"m":{}})").value;
    ASSERT_TRUE(value);
    std::vector<std::string> names;
    for (JsonValue::Member member : value->members()) {
        names.emplace_back(member.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"z", "a", "m"}));
    const auto array = value->member("a");
    ASSERT_TRUE(array && array->isArray());
    EXPECT_EQ(array->size(), 5u);
    EXPECT_EQ(array->element(0)->asBool(), true);
    EXPECT_TRUE(array->element(1)->isNull());  // a present null, not an absent value
    EXPECT_EQ(array->element(2)->asString(), "x");
    EXPECT_EQ(array->element(3)->asNumber(), -2.5);
    EXPECT_DOUBLE_EQ(*array->element(4)->asNumber(), 18446744073709551615.0);
    EXPECT_FALSE(array->element(5).has_value());
    EXPECT_TRUE(value->member("m")->isObject());
    EXPECT_EQ(value->member("m")->size(), 0u);
    EXPECT_FALSE(value->member("missing").has_value());
    EXPECT_FALSE(array->member("z").has_value());        // not an object
    EXPECT_FALSE(value->stringMember("z").has_value());  // not a string
}

TEST(JsonReader, ValuesOutliveTheirParseAndTheReader) {
    std::optional<JsonValue> kept;
    {
        SimdJsonReader reader;
        kept = reader.parse(R"({"menu":[{"products":{"title":"Produkter","url":"http://x/p"}}]})")
                   .value->member("menu");
        reader.parse("[1,2,3]");
    }
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->element(0)->member("products")->stringMember("title"), "Produkter");
}

// The reader hands each tree its own buffers and takes them back only when the tree is gone, so a kept
// tree never changes under a later parse of any size.
TEST(JsonReader, KeptTreesSurviveLaterParses) {
    SimdJsonReader reader;
    auto list = [](int count, int value) {
        std::string json = "[";
        for (int i = 0; i < count; ++i) {
            json += (i > 0 ? "," : "") + std::to_string(value);
        }
        return json + "]";
    };
    const std::optional<JsonValue> kept = reader.parse(list(1000, 1)).value;
    ASSERT_TRUE(kept);
    for (int round = 0; round < 3; ++round) {
        reader.parse(list(1000, 2));  // released at once: its buffers go back to the reader
        reader.parse(list(20, 3));    // small: takes no large spare
        reader.parse("{\"a\": \"" + std::string(5000, 'x') + "\"}");
    }
    const std::optional<JsonValue> later = reader.parse(list(1000, 4)).value;
    ASSERT_TRUE(later);
    EXPECT_EQ(kept->size(), 1000u);
    EXPECT_EQ(later->size(), 1000u);
    for (JsonValue element : kept->elements()) {
        ASSERT_EQ(element.asNumber(), 1);
    }
    for (JsonValue element : later->elements()) {
        ASSERT_EQ(element.asNumber(), 4);
    }
}

TEST(JsonWriter, RoundTripsThroughTheReader) {
    const JsonValue original = JsonValue::object({
        {"text", JsonValue::string("Må-Fr \"quoted\"\n")},
        {"whole", JsonValue::number(42)},
        {"fraction", JsonValue::number(0.1)},
        {"flags", JsonValue::array({JsonValue::boolean(true), JsonValue::null()})},
        {"nested", JsonValue::object({{"url", JsonValue::string("http://127.0.0.1/?q=%s")}})},
    });
    SimdJsonReader reader;
    const auto back = reader.parse(JsonWriter::write(original)).value;
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, original);
    EXPECT_EQ(JsonWriter::write(JsonValue::array({JsonValue::number(42)})), "[42]");
}

// Stored settings are written back from what was read: every number must come back as it was, not as
// the nearest double.
TEST(JsonWriter, NumbersReadBackAsTheyWere) {
    const std::pair<std::string, std::string> cases[] = {
        {"[12345678901234567]", "[12345678901234567]"},
        {"[-9223372036854775808]", "[-9223372036854775808]"},
        {"[18446744073709551615]", "[18446744073709551615]"},
        {"[-0.0]", "[-0.0]"},
        {"[1e308]", "[1e+308]"},
        {"[0.1,-5,42,2.5e-300]", "[0.1,-5,42,2.5e-300]"},
    };
    SimdJsonReader reader;
    for (const auto& [text, written] : cases) {
        const auto value = reader.parse(text).value;
        ASSERT_TRUE(value) << text;
        const std::string once = JsonWriter::write(*value);
        EXPECT_EQ(once, written) << text;
        const auto again = reader.parse(once).value;
        ASSERT_TRUE(again) << once;
        EXPECT_EQ(JsonWriter::write(*again), once) << text;
    }
    EXPECT_EQ(JsonWriter::write(JsonValue::array({JsonValue::number(-0.0), JsonValue::number(-3)})),
              "[-0.0,-3]");
}

}  // namespace
}  // namespace zelk
