// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelk::demoshop {

// Percent-escapes, query parameters and the Unicode handling of request texts.
class UrlText {
  public:
    // Decodes %XX escapes ("+" stays "+"). Absent for a broken escape, an escaped NUL byte or, when
    // allowSlash is false, an escaped "/" (a path segment that would turn into two).
    static std::optional<std::string> decode(std::string_view text, bool allowSlash = true);

    // Escapes every byte except the unreserved characters, for a URL inside a query parameter.
    static std::string encodeComponent(std::string_view text);

    // The raw (still escaped) value of the first parameter of that name, up to the next "&".
    static std::optional<std::string_view> rawParameter(std::string_view query, std::string_view name);

    // The raw rest of the query after the first "name=": the app appends its escaped search text at the
    // end of a URL prefix and leaves "&" and "=" in it unescaped, so the text runs to the end.
    static std::optional<std::string_view> rawTrailingParameter(std::string_view query,
                                                                std::string_view name);

    static bool isValidUtf8(std::string_view text);
    static std::string latin1ToUtf8(std::string_view text);
    // UTF-8 as it is, anything else read as ISO-8859-1.
    static std::string toUtf8(std::string_view text);

    // Case-folded, composed form for case-insensitive matching (input must be valid UTF-8).
    static std::string fold(std::string_view utf8);
};

}  // namespace zelk::demoshop
