// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/SearchUrls.h"

#include <glib.h>

#include "search/UrlEscaping.h"

namespace zelk {

// Turns a typed search text into the query part, or the whole URL, of two different requests. On
// both paths a text that is too short or cannot be escaped gives an absent result, which is handed
// straight up so that no URL is built from it. The search page escapes first and measures the
// escaped form; autosuggest measures the typed text with utf16Length and escapes afterwards.
std::size_t SearchUrls::utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    const char* at = utf8.data();
    const char* end = at + utf8.size();
    while (at < end) {
        const gunichar character = g_utf8_get_char_validated(at, end - at);
        if (character == static_cast<gunichar>(-1) || character == static_cast<gunichar>(-2)) {
            ++units;  // a broken byte counts as one replacement character
            ++at;
            continue;
        }
        units += character > 0xFFFF ? 2 : 1;
        at = g_utf8_next_char(at);
    }
    return units;
}

std::optional<std::string> SearchUrls::searchPageQuery(std::string_view text) {
    auto escaped = UrlEscaping::searchQuery(text);
    // The length rule is on the escaped text: a single "ö" is sent as "%F6" and is long enough.
    if (!escaped || escaped->size() < 3) {
        return std::nullopt;
    }
    return escaped;
}

// The scan goes on behind each placeholder of the template and does not look into the inserted
// text. "q=%s&r=%s" with "abc" gives "q=abc&r=abc"; a template without "%s" comes back unchanged.
std::string SearchUrls::fillSearchTemplate(std::string_view searchTemplate, std::string_view escapedText) {
    std::string url;
    std::size_t from = 0;
    for (std::size_t at = searchTemplate.find("%s"); at != std::string_view::npos;
         at = searchTemplate.find("%s", from)) {
        url.append(searchTemplate.substr(from, at - from)).append(escapedText);
        from = at + 2;
    }
    url.append(searchTemplate.substr(from));
    return url;
}

std::optional<std::string> SearchUrls::searchPageURL(std::string_view searchTemplate, std::string_view text) {
    const auto escaped = searchPageQuery(text);
    if (!escaped) {
        return std::nullopt;
    }
    return fillSearchTemplate(searchTemplate, *escaped);
}

std::optional<std::string> SearchUrls::autosuggestQuery(std::string_view text) {
    // The typed text is measured, not its escaped form: "ab" stops here, while "a" and one emoji
    // make 1 + 2 = 3 units and pass.
    if (utf16Length(text) < 3) {
        return std::nullopt;
    }
    return UrlEscaping::autosuggestQuery(text);
}

std::optional<std::string> SearchUrls::autosuggestURL(std::string_view prefix, std::string_view text) {
    const auto escaped = autosuggestQuery(text);
    if (!escaped) {
        return std::nullopt;
    }
    return std::string(prefix) + *escaped;
}

}  // namespace zelk
