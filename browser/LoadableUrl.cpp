// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/LoadableUrl.h"

#include <glib.h>

#include <cstring>
#include <string>

namespace zelk {

namespace {

// GLib's parser accepts spaces, control characters and raw non-ASCII bytes; only a text written as a URL is
// taken, so the web view never loads its own mended form of a broken text.
bool onlyUrlCharacters(std::string_view text) {
    static constexpr const char* kMarks = "-._~:/?#[]@!$&'()*+,;=%";
    for (char c : text) {
        if (!g_ascii_isalnum(c) && (c == '\0' || std::strchr(kMarks, c) == nullptr)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool LoadableUrl::isLoadable(std::string_view text) {
    if (text.empty() || !onlyUrlCharacters(text)) {
        return false;
    }
    const std::string url(text);
    // Kept encoded: a Latin-1 search query (%F6) is a valid URL, though its bytes are no UTF-8.
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (uri == nullptr) {
        return false;
    }
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    const bool loadable =
        scheme != nullptr &&
        (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) &&
        host != nullptr && host[0] != '\0';
    g_uri_unref(uri);
    return loadable;
}

}  // namespace zelk
