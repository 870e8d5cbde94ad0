// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/JsonValue.h"

namespace zelk {

// The outcome of one parse: a value tree, or no tree and the reader's error text.
struct JsonParseResult {
    std::optional<JsonValue> value;
    std::string error;  // empty when value is set
};

// Turns UTF-8 bytes into a value tree. The outermost value must be an object or an array; nesting
// deeper than 32 levels below it fails. A failed parse gives no tree and an error text.
class JsonReader {
  public:
    static constexpr int kMaximumDepth = 32;

    virtual ~JsonReader() = default;
    virtual JsonParseResult parse(std::string_view bytes) const = 0;
};

}  // namespace zelk
