// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LoggableText.h"

#include <glib.h>

#include <cstdio>

namespace zelk {

namespace {

void appendEscaped(std::string& out, const char* format, unsigned value) {
    char escape[8];
    std::snprintf(escape, sizeof escape, format, value);
    out += escape;
}

}  // namespace

std::string loggableText(std::string_view text, std::size_t limit) {
    // The limit counts bytes of the input; the escapes and the cut mark come on top, so the result
    // can be longer than the limit.
    std::size_t end = text.size() <= limit ? text.size() : limit;
    // Not in the middle of a character.
    while (end < text.size() && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    std::string out;
    out.reserve(end + end / 8);
    std::size_t at = 0;
    while (at < end) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            switch (byte) {
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                default:
                    if (byte < 0x20 || byte == 0x7F) {
                        appendEscaped(out, "\\x%02x", byte);
                    } else {
                        out += static_cast<char>(byte);
                    }
            }
            ++at;
            continue;
        }
        const gunichar c = g_utf8_get_char_validated(text.data() + at, static_cast<gssize>(end - at));
        // Only this one byte is escaped and reading resumes at the next, so a valid character
        // after a stray byte is still kept whole.
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            appendEscaped(out, "\\x%02x", byte);  // not UTF-8
            ++at;
            continue;
        }
        const std::size_t length =
            static_cast<std::size_t>(g_utf8_next_char(text.data() + at) - (text.data() + at));
        // C1 controls are valid two-byte characters in UTF-8, so the byte tests above do not catch
        // them.
        if (c >= 0x80 && c <= 0x9F) {
            appendEscaped(out, "\\u%04x", c);
        } else {
            out.append(text.data() + at, length);
        }
        at += length;
    }
    if (end < text.size()) {
        out += " [cut: " + std::to_string(text.size()) + " bytes in all]";
    }
    return out;
}

}  // namespace zelk
