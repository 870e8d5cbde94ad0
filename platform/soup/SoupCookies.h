// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <libsoup/soup.h>

#include <string>
#include <vector>

#include "platform/CookieStorage.h"

namespace zelk {

// Conversions between the shared storage's cookies and libsoup's, which parses and matches them.

// A new SoupCookie (free it with soup_cookie_free) with the cookie's fields.
SoupCookie* newSoupCookie(const HttpCookie& cookie);
HttpCookie httpCookieFromSoupCookie(SoupCookie* cookie);

// Whether the cookie is to be sent to url: domain, path, secure flag and expiry.
bool cookieAppliesToUrl(const HttpCookie& cookie, GUri* url);

// The value of the one "Cookie" header for these cookies: "name=value" joined by "; ".
std::string cookieHeaderValue(const std::vector<HttpCookie>& cookies);

// Puts every Set-Cookie of the message's response into storage, judged against the message's URL. A cookie
// that arrives already expired deletes the stored cookie of its identity.
void storeResponseCookies(SoupMessage* message, CookieStorage& storage);

}  // namespace zelk
