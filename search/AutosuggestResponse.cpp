// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/AutosuggestResponse.h"

#include "platform/LoggableText.h"

namespace zelk {

namespace {

constexpr std::size_t kLoggedBody = 1024;

}  // namespace

AutosuggestResponse AutosuggestResponse::read(const JsonReader& reader, std::string_view body) {
    AutosuggestResponse response;
    const JsonParseResult parsed = reader.parse(body);
    if (parsed.value && parsed.value->isObject()) {
        const std::optional<JsonValue> productList = parsed.value->member("productList");
        if (productList && productList->isObject()) {
            const std::optional<JsonValue> byProduct = productList->member("byProduct");
            if (byProduct && byProduct->isArray()) {
                // Elements are kept as parsed: each row reads what it can of its own suggestion.
                std::vector<JsonValue> suggestions;
                suggestions.reserve(byProduct->size());
                for (JsonValue suggestion : byProduct->elements()) {
                    suggestions.push_back(suggestion);
                }
                response.suggestions = std::move(suggestions);
                return response;
            }
        }
    }
    // The body as text, but no more of it than a reader of the log needs to see what the service sent, and
    // with its control characters escaped: a service cannot fill the log or forge lines in it.
    response.logLines.push_back(loggableText(body, kLoggedBody));
    response.logLines.push_back(
        parsed.value ? std::string("couldn't parse autosuggest service response for some reason.")
                     : "JSON parse error: " + parsed.error);
    return response;
}

}  // namespace zelk
