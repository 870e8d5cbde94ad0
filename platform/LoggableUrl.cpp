// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LoggableUrl.h"

#include <glib.h>

namespace zelk {

std::string loggableUrl(std::string_view url) {
    const std::string text(url);
    g_autoptr(GUri) parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!parsed || !g_uri_get_host(parsed)) {
        return text.substr(0, text.find_first_of("?#"));
    }
    // User info, query and fragment are passed as null, which makes g_uri_join leave them out. The
    // encoded flag on both calls keeps percent escapes as they were written.
    g_autofree gchar* joined =
        g_uri_join(G_URI_FLAGS_ENCODED, g_uri_get_scheme(parsed), nullptr, g_uri_get_host(parsed),
                   g_uri_get_port(parsed), g_uri_get_path(parsed), nullptr, nullptr);
    return joined;
}

}  // namespace zelk
