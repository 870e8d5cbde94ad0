// SPDX-License-Identifier: GPL-3.0-or-later
// An autosuggest answer and the rows drawn from it. Input: the typed text on the first line, the response
// body after it. Each row's title is cut to the limit and its highlight lies inside the title.
#include "fuzz/FuzzSupport.h"
#include "platform/simdjson/SimdJsonReader.h"
#include "search/AutosuggestResponse.h"
#include "search/SearchUrls.h"
#include "search/SuggestionRow.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelk;
    static const SimdJsonReader reader;
    static const fuzz::DiscardedLog quiet;
    const auto [text, body] = fuzz::splitFirstLine(fuzz::bytesOf(data, size));
    const AutosuggestResponse response = AutosuggestResponse::read(reader, body);
    if (response.suggestions.has_value() == !response.logLines.empty()) {
        fuzz::broken("suggestions and log lines together, or neither");
    }
    if (!response.suggestions) {
        return 0;
    }
    const std::string searchText(text);
    for (const JsonValue& suggestion : *response.suggestions) {
        const SuggestionRow row = SuggestionRow::make(suggestion, searchText, kSystemVersionWithStyledText);
        const std::size_t units = SearchUrls::utf16Length(row.title);
        if (units > 32) {
            fuzz::broken("a title longer than the name limit");
        }
        if (row.highlight && row.highlight->first + row.highlight->second > units) {
            fuzz::broken("a highlight beyond the title");
        }
        if (row.href) {
            SuggestionRow::productPageUrl("https://m.shop.example", *row.href);
        }
    }
    return 0;
}
