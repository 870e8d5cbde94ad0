// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/Color.h"

namespace zelk {

// A part of a text drawn in its own colour: start and length in UTF-16 code units of the text.
struct TextHighlight {
    std::size_t start = 0;
    std::size_t length = 0;
    Color color;
    bool operator==(const TextHighlight&) const = default;
};

// What one row of a table shows, as plain data: a title on the left (with an optional coloured part) and a
// detail text on the right of the same line. The toolkit recycles row widgets (per reuse identifier).
struct TableViewCell {
    std::string reuseIdentifier;
    std::string text;
    std::optional<TextHighlight> textHighlight;
    double textFontSize = 0;  // points; 0 keeps the toolkit's own size
    std::string detailText;
    // The detail in the sale colour (red) instead of the regular one (black). Which red and which black is
    // the style's: the dark style draws them lighter, so that they stay readable on its dark rows.
    bool detailInSaleColor = false;
    bool operator==(const TableViewCell&) const = default;
};

}  // namespace zelk
