// SPDX-License-Identifier: GPL-3.0-or-later
#include "demoshop/UrlText.h"

#include <glib.h>

#include <memory>

namespace zelk::demoshop {

namespace {

// Finds query parameters without decoding them, and unescapes, escapes, converts and folds text
// through GLib. GLib hands back allocated strings, which the owning pointer frees on every return
// path. The raw parameter results are views into the caller's query and are valid only as long as
// it is.
struct GFreeDeleter {
    void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

// Returns everything after the first match: for "a=1&q=x&y=2" and "q" that is "x&y=2". A bare "q"
// counts as present, and its rest is empty or begins with "&".
std::optional<std::string_view> parameterStart(std::string_view query, std::string_view name) {
    std::size_t position = 0;
    while (position <= query.size()) {
        std::size_t end = query.find('&', position);
        if (end == std::string_view::npos) {
            end = query.size();
        }
        std::string_view pair = query.substr(position, end - position);
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=') {
            return query.substr(position + name.size() + 1);
        }
        if (pair == name) {
            return query.substr(position + name.size());
        }
        position = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> UrlText::decode(std::string_view text, bool allowSlash) {
    // g_uri_unescape_segment refuses broken escapes and escaped NUL bytes, which is the strictness a
    // path check needs.
    std::string copy(text);
    GText decoded(
        g_uri_unescape_segment(copy.c_str(), copy.c_str() + copy.size(), allowSlash ? nullptr : "/"));
    if (!decoded) {
        return std::nullopt;
    }
    return std::string(decoded.get());
}

std::string UrlText::encodeComponent(std::string_view text) {
    // The copy supplies the closing NUL that GLib reads up to and a view may lack.
    std::string copy(text);
    GText encoded(g_uri_escape_string(copy.c_str(), nullptr, FALSE));
    return encoded ? std::string(encoded.get()) : std::string();
}

std::optional<std::string_view> UrlText::rawParameter(std::string_view query, std::string_view name) {
    auto start = parameterStart(query, name);
    if (!start) {
        return std::nullopt;
    }
    // Without a further "&" find gives npos, and substr then keeps the whole rest.
    return start->substr(0, start->find('&'));
}

std::optional<std::string_view> UrlText::rawTrailingParameter(std::string_view query, std::string_view name) {
    return parameterStart(query, name);
}

bool UrlText::isValidUtf8(std::string_view text) {
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

std::string UrlText::latin1ToUtf8(std::string_view text) {
    gsize written = 0;
    GText converted(g_convert(text.data(), static_cast<gssize>(text.size()), "UTF-8", "ISO-8859-1", nullptr,
                              &written, nullptr));
    return converted ? std::string(converted.get(), written) : std::string();
}

std::string UrlText::toUtf8(std::string_view text) {
    return isValidUtf8(text) ? std::string(text) : latin1ToUtf8(text);
}

std::string UrlText::fold(std::string_view utf8) {
    auto length = static_cast<gssize>(utf8.size());
    // Composing first makes an accented letter and its letter-plus-accent spelling equal. Invalid
    // UTF-8 gives null here, and the text is returned unfolded.
    GText composed(g_utf8_normalize(utf8.data(), length, G_NORMALIZE_NFC));
    if (!composed) {
        return std::string(utf8);
    }
    GText folded(g_utf8_casefold(composed.get(), -1));
    // Case folding can leave text uncomposed, so it is composed again.
    GText normal(g_utf8_normalize(folded.get(), -1, G_NORMALIZE_NFC));
    return normal ? std::string(normal.get()) : std::string(folded.get());
}

}  // namespace zelk::demoshop
