// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "search/UrlEscaping.h"
#include "tests/unit/ParameterName.h"

namespace zelk {
namespace {

using Encoding = UrlEscaping::Encoding;

struct EscapeCase {
    std::string text;
    Encoding encoding;
    std::optional<std::string> expected;
};

class UrlEscapingTable : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(UrlEscapingTable, Escape) {
    const EscapeCase& c = GetParam();
    EXPECT_EQ(UrlEscaping::escape(c.text, c.encoding), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, UrlEscapingTable,
    ::testing::Values(
        // ASCII in general is covered character by character below; these are the telling examples.
        EscapeCase{"a&b=c", Encoding::Latin1, "a&b=c"}, EscapeCase{"a b", Encoding::Latin1, "a%20b"},
        EscapeCase{"%", Encoding::Utf8, "%25"}, EscapeCase{std::string("a\0b", 3), Encoding::Utf8, "a%00b"},
        // Non-ASCII: the bytes of the chosen encoding.
        EscapeCase{"åäö", Encoding::Latin1, "%E5%E4%F6"},
        EscapeCase{"åäö", Encoding::Utf8, "%C3%A5%C3%A4%C3%B6"},
        EscapeCase{"\u00ff", Encoding::Latin1, "%FF"}, EscapeCase{"1€", Encoding::Latin1, std::nullopt},
        EscapeCase{"1€", Encoding::Utf8, "1%E2%82%AC"},
        EscapeCase{"\U0001F600", Encoding::Utf8, "%F0%9F%98%80"}, EscapeCase{"", Encoding::Latin1, ""},
        // Input that is not UTF-8 gives no result rather than a guess.
        EscapeCase{"a\xff", Encoding::Utf8, std::nullopt}, EscapeCase{"\xc3", Encoding::Latin1, std::nullopt},
        EscapeCase{"\xed\xa0\x80", Encoding::Utf8, std::nullopt},
        EscapeCase{std::string("\0\xc3", 2), Encoding::Utf8, std::nullopt}),
    [](const auto& info) {
        return zelk::testing::parameterName(
            info.index, {info.param.text, info.param.encoding == Encoding::Latin1 ? "Latin1" : "Utf8"});
    });

// Every ASCII character against the rule itself, so that no character outside the written cases slips.
TEST(UrlEscaping, EveryAsciiCharacterFollowsTheRule) {
    const std::string passing =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.!~*'();/?:@&=+$,";
    for (int code = 0; code < 128; ++code) {
        const std::string character(1, static_cast<char>(code));
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", code);
        const std::string expected =
            passing.find(static_cast<char>(code)) != std::string::npos ? character : escaped;
        EXPECT_EQ(UrlEscaping::escape(character, Encoding::Latin1), expected) << "code " << code;
        EXPECT_EQ(UrlEscaping::escape(character, Encoding::Utf8), expected) << "code " << code;
    }
}

// The search page's text is one query value: whatever would end it, add a parameter, stand for a space or
// cut the URL is escaped, and the other marks stay.
TEST(UrlEscaping, SearchQueryIsOneQueryValue) {
    const std::pair<std::string, std::string> cases[] = {
        {"hammare & spik", "hammare%20%26%20spik"},
        {"a=b", "a%3Db"},
        {"c++", "c%2B%2B"},
        {"#1", "%231"},
        {"100%", "100%25"},
        {"%26", "%2526"},
        {"a&b=c+d#e%f", "a%26b%3Dc%2Bd%23e%25f"},
        {"(1/2)?;:@$,!*'", "(1/2)?;:@$,!*'"},
        {"kök & bad", "k%F6k%20%26%20bad"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(UrlEscaping::searchQuery(text), expected) << text;
    }
}

TEST(UrlEscaping, SearchPageAndAutosuggestForms) {
    EXPECT_EQ(UrlEscaping::searchQuery("ö l"), "%F6%20l");
    EXPECT_EQ(UrlEscaping::autosuggestQuery("ö l"), "%25C3%25B6%2520l");
    EXPECT_EQ(UrlEscaping::autosuggestQuery("a&b"), "a&b");
    EXPECT_EQ(UrlEscaping::autosuggestQuery("100%"), "100%2525");
    EXPECT_EQ(UrlEscaping::searchQuery("€"), std::nullopt);
    EXPECT_EQ(UrlEscaping::autosuggestQuery("€"), "%25E2%2582%25AC");
    EXPECT_EQ(UrlEscaping::autosuggestQuery("\xff"), std::nullopt);
}

}  // namespace
}  // namespace zelk
