// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/IntegerScanner.h"

#include <glib.h>

#include <cstdint>
#include <limits>

namespace zelk {

// Works in one pass over the text: white space, one optional sign, then digits. Without a digit at
// that point, as in an empty text or "- 5", the result is nullopt.
std::optional<int> IntegerScanner::scanInt(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size() && g_ascii_isspace(text[position])) {
        ++position;
    }
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    if (position >= text.size() || !g_ascii_isdigit(text[position])) {
        return std::nullopt;
    }
    // Accumulated as a magnitude with room for one digit past the 32-bit range, then clamped.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<int>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; position < text.size() && g_ascii_isdigit(text[position]); ++position) {
        magnitude = magnitude * 10 + (text[position] - '0');
        if (magnitude > kLimit) {
            // Held at 2147483648, the value times ten stays far inside 64 bits however many digits
            // follow.
            magnitude = kLimit;
        }
    }
    if (negative) {
        // The limit is one past the largest int, so -2147483648 comes out exact here.
        return static_cast<int>(-magnitude);
    }
    return magnitude >= kLimit ? std::numeric_limits<int>::max() : static_cast<int>(magnitude);
}

}  // namespace zelk
