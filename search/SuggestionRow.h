// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Color.h"
#include "platform/JsonValue.h"

namespace zelk {

inline constexpr Color kHighlightColor{0, 0.6, 0.96, 1};
inline constexpr Color kOnSalePriceColor{1, 0, 0, 1};
inline constexpr Color kRegularPriceColor{0, 0, 0, 1};
inline constexpr double kTitleFontSize = 14;
inline constexpr const char* kSearchResultCellIdentifier = "searchResultCell";

// The highlight is gated on system version 6.0, the version from which the original platform's labels
// draw styled text: the gate asks for that capability. Every GTK label draws styled text, so on Linux the
// gate is fed this version, never the distribution's own release number.
inline constexpr const char* kSystemVersionWithStyledText = "6.0";

// What one row of the suggestion table shows, as plain data for the toolkit side to render: the (possibly
// shortened) product name with the part matching the typed text, and the price in the sale or regular colour.
struct SuggestionRow {
    std::string title;
    // (start, length) in UTF-16 code units of title, to draw in kHighlightColor.
    std::optional<std::pair<std::size_t, std::size_t>> highlight;
    std::string price;
    bool onSale = false;  // price in kOnSalePriceColor, else kRegularPriceColor
    std::optional<std::string> href;

    // A suggestion member that is missing or not a string counts as absent (empty text, not on sale, no
    // href). The highlight is only made on systems of version 6.0 or later (kSystemVersionWithStyledText);
    // it matches canonically equivalent spellings of the search text.
    static SuggestionRow make(const JsonValue& suggestion, const std::optional<std::string>& searchText,
                              const std::string& systemVersion);

    // A name of 32 or more UTF-16 code units becomes its first 31 followed by "…"; shorter names stay whole.
    static std::string limitName(std::string_view name);

    // The product page a choice loads: host followed directly by href, but only when the joined URL's host
    // is host's own host (an href such as "@evil.invalid/" would move the page to another server).
    // Otherwise absent, with one log line.
    static std::optional<std::string> productPageUrl(std::string_view host, std::string_view href);

    // Versions compared number by number ("5.1.1" < "6.0" <= "6" <= "10.0"); a missing number counts as 0.
    static bool systemVersionAtLeast(std::string_view version, std::string_view minimum);
};

}  // namespace zelk
