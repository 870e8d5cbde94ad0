// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soup/SoupCookies.h"

#include <ctime>

namespace zelk {

SoupCookie* newSoupCookie(const HttpCookie& cookie) {
    SoupCookie* soupCookie = soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(), cookie.domain.c_str(),
                                             cookie.path.c_str(), -1);
    if (cookie.expires) {
        g_autoptr(GDateTime) expires = g_date_time_new_from_unix_utc(*cookie.expires);
        if (expires) {
            soup_cookie_set_expires(soupCookie, expires);
        }
    }
    soup_cookie_set_secure(soupCookie, cookie.secure);
    soup_cookie_set_http_only(soupCookie, cookie.httpOnly);
    return soupCookie;
}

HttpCookie httpCookieFromSoupCookie(SoupCookie* soupCookie) {
    HttpCookie cookie;
    cookie.name = soup_cookie_get_name(soupCookie);
    cookie.value = soup_cookie_get_value(soupCookie);
    cookie.domain = soup_cookie_get_domain(soupCookie) ? soup_cookie_get_domain(soupCookie) : "";
    cookie.path = soup_cookie_get_path(soupCookie) ? soup_cookie_get_path(soupCookie) : "/";
    if (GDateTime* expires = soup_cookie_get_expires(soupCookie)) {
        cookie.expires = g_date_time_to_unix(expires);
    }
    cookie.secure = soup_cookie_get_secure(soupCookie);
    cookie.httpOnly = soup_cookie_get_http_only(soupCookie);
    return cookie;
}

bool cookieAppliesToUrl(const HttpCookie& cookie, GUri* url) {
    if (!g_uri_get_host(url)) {
        return false;
    }
    // Host names compare without case; libsoup's suffix match for domain cookies does not fold case itself.
    g_autofree gchar* host = g_ascii_strdown(g_uri_get_host(url), -1);
    HttpCookie folded = cookie;
    g_autofree gchar* domain = g_ascii_strdown(cookie.domain.c_str(), -1);
    folded.domain = domain;
    g_autoptr(SoupCookie) soupCookie = newSoupCookie(folded);
    // soup_cookie_applies_to_uri judges path, secure flag and expiry; the domain is judged separately.
    const bool applies =
        soup_cookie_domain_matches(soupCookie, host) && soup_cookie_applies_to_uri(soupCookie, url);
    return applies;
}

std::string cookieHeaderValue(const std::vector<HttpCookie>& cookies) {
    std::string value;
    for (const HttpCookie& cookie : cookies) {
        if (!value.empty()) {
            value += "; ";
        }
        value += cookie.name + "=" + cookie.value;
    }
    return value;
}

void storeResponseCookies(SoupMessage* message, CookieStorage& storage) {
    GSList* parsed = soup_cookies_from_response(message);
    const std::int64_t now = std::time(nullptr);
    for (GSList* item = parsed; item; item = item->next) {
        auto* soupCookie = static_cast<SoupCookie*>(item->data);
        const char* domain = soup_cookie_get_domain(soupCookie);
        // Never a cookie for a whole public suffix such as ".co.uk". A host-only cookie (no leading dot) is
        // bound to the one host that set it, so it cannot spread.
        if (!domain || (domain[0] == '.' && soup_tld_domain_is_public_suffix(domain))) {
            continue;
        }
        const HttpCookie cookie = httpCookieFromSoupCookie(soupCookie);
        if (cookie.expires && *cookie.expires <= now) {
            storage.deleteCookie(cookie);
        } else {
            storage.setCookie(cookie);
        }
    }
    g_slist_free_full(parsed, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
}

}  // namespace zelk
