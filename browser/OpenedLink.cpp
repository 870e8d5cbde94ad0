// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/OpenedLink.h"

#include <glib.h>

#include <memory>

#include "browser/LoadableUrl.h"

namespace zelk {

namespace {

// Sorts links from outside by reducing the link and the shop's start page to host and port and
// comparing the two. When siteOf() gives nullopt, a link goes nowhere, while a shop host just
// matches nothing.
struct Site {
    std::string host;
    int port;
};

std::optional<Site> siteOf(const std::string& url) {
    if (!LoadableUrl::isLoadable(url)) {
        return std::nullopt;
    }
    std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr),
                                                      &g_uri_unref);
    if (!uri || g_uri_get_host(uri.get()) == nullptr) {
        return std::nullopt;
    }
    int port = g_uri_get_port(uri.get());
    // GLib gives -1 when the URL names no port. An https URL without a port thus equals one with
    // :443, while a plain http URL becomes 80 and counts as another site.
    if (port == -1) {
        port = g_ascii_strcasecmp(g_uri_get_scheme(uri.get()), "https") == 0 ? 443 : 80;
    }
    g_autofree char* host = g_ascii_strdown(g_uri_get_host(uri.get()), -1);
    return Site{host, port};
}

}  // namespace

OpenedLink::Target OpenedLink::target(const std::string& url, const std::optional<std::string>& shopHost) {
    const std::optional<Site> site = siteOf(url);
    if (!site) {
        return Target::nowhere;
    }
    const std::optional<Site> shop = shopHost ? siteOf(*shopHost) : std::nullopt;
    if (shop && shop->host == site->host && shop->port == site->port) {
        return Target::window;
    }
    return Target::browser;
}

}  // namespace zelk
