// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LoggableText.h"

#include <gtest/gtest.h>

namespace zelk::testing {
namespace {

TEST(LoggableText, ControlCharactersAreEscapedAndLongTextsCut) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string logged;
    };
    const Case cases[] = {
        {"<h1>500</h1>", 1024, "<h1>500</h1>"},
        {"", 1024, ""},
        {"räksmörgås €", 1024, "räksmörgås €"},
        // A forged second line, a terminal's escape sequence (7-bit and 8-bit), DEL and a backslash.
        {"x\r\n2026-12-18 app: settings stored\n", 1024, "x\\r\\n2026-12-18 app: settings stored\\n"},
        {"\x1b]0;owned\x07\x1b[2J\t", 1024, "\\x1b]0;owned\\x07\\x1b[2J\\t"},
        {"a\xc2\x9b"
         "31mb\x7f",
         1024, "a\\u009b31mb\\x7f"},
        {"C:\\n", 1024, "C:\\\\n"},
        // Bytes that are no UTF-8 are written as bytes.
        {"\xff\xfe ok \xc3", 1024, "\\xff\\xfe ok \\xc3"},
        // Cut at the limit, never inside a character, and said so.
        {std::string(2000, 'a'), 1024, std::string(1024, 'a') + " [cut: 2000 bytes in all]"},
        {"abö", 3, "ab [cut: 4 bytes in all]"},
        {"ab\n\n", 3, "ab\\n [cut: 4 bytes in all]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loggableText(c.text, c.limit), c.logged) << c.text;
    }
}

}  // namespace
}  // namespace zelk::testing
