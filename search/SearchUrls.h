// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelk {

// The two URLs a search text turns into.
class SearchUrls {
  public:
    // The search page for the search key: the text escaped once in ISO-8859-1 put in place of every "%s"
    // of the template. Absent when the text cannot be encoded or its escaped form is shorter than 3
    // characters ('ab' is too short; 'abc', 'a b' and 'ö' are long enough).
    static std::optional<std::string> searchPageURL(std::string_view searchTemplate, std::string_view text);
    // The two steps of searchPageURL: the escaped text when it is long enough, and the filled template.
    static std::optional<std::string> searchPageQuery(std::string_view text);
    static std::string fillSearchTemplate(std::string_view searchTemplate, std::string_view escapedText);

    // The autosuggest request: the prefix followed directly by the text escaped twice in UTF-8. Absent when
    // the text has fewer than 3 UTF-16 code units or cannot be escaped.
    static std::optional<std::string> autosuggestURL(std::string_view prefix, std::string_view text);
    // What autosuggestURL appends to the prefix.
    static std::optional<std::string> autosuggestQuery(std::string_view text);

    static std::size_t utf16Length(std::string_view utf8);
};

}  // namespace zelk
