// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

namespace zelk {

// Reads a decimal integer at the start of a text the way the site's count has always been read: white space
// skipped, an optional sign, then digits; whatever follows is ignored. A value beyond the 32-bit range gives
// the nearest limit.
class IntegerScanner {
  public:
    static std::optional<int> scanInt(std::string_view text);
};

}  // namespace zelk
