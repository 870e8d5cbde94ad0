// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/NavigationPolicy.h"

#include <glib.h>

#include <string>

#include "browser/LoadableUrl.h"
#include "platform/DesktopUrl.h"

namespace zelk {

namespace {

// The scheme in lower case; empty when the text has none.
std::string schemeOf(const std::string& url) {
    // Interned by GLib, already in lower case.
    const char* scheme = g_uri_peek_scheme(url.c_str());
    // A std::string must not be built from a null pointer, so a text without a scheme is caught
    // here.
    return scheme != nullptr ? scheme : "";
}

}  // namespace

bool NavigationPolicy::isDesktopScheme(const std::string& url) {
    const std::string scheme = schemeOf(url);
    return scheme == "tel" || scheme == "mailto" || scheme == "sms" || scheme == "geo";
}

NavigationDecision NavigationPolicy::decide(const NavigationRequest& request) {
    const std::string scheme = schemeOf(request.url);
    // Comes before the new-window rule, which takes http and https only and would refuse a mailto:
    // link that asks for a new window.
    if (isDesktopScheme(request.url)) {
        // All four conditions must hold; when one fails the request is refused and not left to the
        // engine.
        return request.userGesture && !request.redirect && !request.fromAnotherOrigin &&
                       DesktopUrl::reduce(request.url)
                   ? NavigationDecision::openOnDesktop
                   : NavigationDecision::refuse;
    }
    if (request.newWindow) {
        if (request.fromAnotherOrigin || request.withBody) {
            return NavigationDecision::refuse;
        }
        return LoadableUrl::isLoadable(request.url) ? NavigationDecision::load : NavigationDecision::refuse;
    }
    // about: and blob: pass only in place: a new window for about:blank was refused above, as
    // isLoadable() wants http or https.
    if (scheme == "http" || scheme == "https" || scheme == "about" || scheme == "blob") {
        return NavigationDecision::load;
    }
    return NavigationDecision::refuse;
}

}  // namespace zelk
