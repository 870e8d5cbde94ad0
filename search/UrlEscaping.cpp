// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/UrlEscaping.h"

#include <glib.h>

#include <cstring>

namespace zelk {

namespace {

// Besides these, GLib leaves exactly the letters, digits and - . _ ~ unescaped: together the marks above.
constexpr const char* kAllowedMarks = "!*'();/?:@&=+$,";
// The search page's text is one query value: "&", "=" and "+" there would end the value, start another
// parameter or stand for a space, so they are escaped too ("#" and "%" are escaped by the rule itself).
constexpr const char* kQueryValueMarks = "!*'();/?:@$,";

// Copies a GLib-allocated string and frees it.
std::string takeGString(char* text, std::size_t length) {
    std::string copy(text, length);
    g_free(text);
    return copy;
}

// One stretch of the input without NUL bytes.
std::optional<std::string> escapeRun(std::string_view utf8, UrlEscaping::Encoding encoding,
                                     const char* allowedMarks) {
    if (utf8.empty()) {
        return std::string();
    }
    if (!g_utf8_validate_len(utf8.data(), utf8.size(), nullptr)) {
        return std::nullopt;
    }
    std::string bytes;
    if (encoding == UrlEscaping::Encoding::Latin1) {
        gsize written = 0;
        GError* error = nullptr;
        char* converted = g_convert(utf8.data(), static_cast<gssize>(utf8.size()), "ISO-8859-1", "UTF-8",
                                    nullptr, &written, &error);
        if (converted == nullptr) {
            g_clear_error(&error);
            return std::nullopt;
        }
        bytes = takeGString(converted, written);
    } else {
        bytes = std::string(utf8);
    }
    char* escaped =
        g_uri_escape_bytes(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), allowedMarks);
    return takeGString(escaped, std::strlen(escaped));
}

std::optional<std::string> escapeWithMarks(std::string_view utf8, UrlEscaping::Encoding encoding,
                                           const char* allowedMarks) {
    // GLib passes a NUL byte through unescaped (and its validator refuses U+0000), so NULs are written here.
    std::string result;
    std::size_t start = 0;
    while (true) {
        const std::size_t nul = utf8.find('\0', start);
        const std::optional<std::string> run = escapeRun(
            utf8.substr(start, nul == std::string_view::npos ? std::string_view::npos : nul - start),
            encoding, allowedMarks);
        if (!run) {
            return std::nullopt;
        }
        result += *run;
        if (nul == std::string_view::npos) {
            return result;
        }
        result += "%00";
        start = nul + 1;
    }
}

}  // namespace

std::optional<std::string> UrlEscaping::escape(std::string_view utf8, Encoding encoding) {
    return escapeWithMarks(utf8, encoding, kAllowedMarks);
}

std::optional<std::string> UrlEscaping::searchQuery(std::string_view utf8) {
    return escapeWithMarks(utf8, Encoding::Latin1, kQueryValueMarks);
}

std::optional<std::string> UrlEscaping::autosuggestQuery(std::string_view utf8) {
    const std::optional<std::string> once = escape(utf8, Encoding::Utf8);
    if (!once) {
        return std::nullopt;
    }
    return escape(*once, Encoding::Utf8);
}

}  // namespace zelk
