// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/JsonReader.h"
#include "platform/JsonValue.h"

namespace zelk {

// What one autosuggest response body gives: the suggestions of "productList" / "byProduct", or, when the
// body has no such array, the lines to log instead (the body, then why it was refused).
struct AutosuggestResponse {
    std::optional<std::vector<JsonValue>> suggestions;
    std::vector<std::string> logLines;

    static AutosuggestResponse read(const JsonReader& reader, std::string_view body);
};

}  // namespace zelk
