// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zelk {

struct HttpCookie {
    std::string name;
    std::string value;
    std::string domain;  // a leading "." means the cookie is sent to subdomains too
    std::string path = "/";
    std::optional<std::int64_t> expires;  // seconds since the epoch; absent for a session cookie
    bool secure = false;
    bool httpOnly = false;

    // Two cookies are the same cookie when name, domain and path agree.
    bool sameIdentity(const HttpCookie& other) const {
        return name == other.name && domain == other.domain && path == other.path;
    }
};

// The cookie storage shared by the HTTP client and the web view.
//
// Order: cookies() lists cookies in creation order, oldest first. Replacing a cookie (same name, domain
// and path) keeps its place, as RFC 6265 keeps the creation time of a replaced cookie. The app reads the
// first cookie of a name, so this order decides between two cookies of one name on different domains.
//
// A storage may refuse a cookie (one without a name, one whose name or value holds CR, LF or NUL, one over
// its size limit) and may evict cookies to stay within its limits; an eviction is a change like a delete.
class CookieStorage {
  public:
    using ObserverId = std::uint64_t;
    using ChangeObserver = std::function<void(const HttpCookie& cookie, bool removed)>;

    virtual ~CookieStorage() = default;

    virtual std::vector<HttpCookie> cookies() const = 0;
    // The first cookie of that exact name (case matters) in storage order, whatever its domain and path.
    // Unlike cookies(), cheap whatever the number of cookies: it lists nothing.
    virtual std::optional<HttpCookie> firstCookieNamed(const std::string& name) const = 0;
    // The stored cookie of the same name, domain and path as cookie.
    virtual std::optional<HttpCookie> cookieWithIdentity(const HttpCookie& cookie) const = 0;
    // The cookies to send to url (domain, path, secure and expiry matched), in storage order.
    virtual std::vector<HttpCookie> cookiesForUrl(const std::string& url) const = 0;
    // Adds the cookie, or replaces the stored cookie of the same identity in its place.
    virtual void setCookie(const HttpCookie& cookie) = 0;
    virtual void deleteCookie(const HttpCookie& cookie) = 0;

    // Observers run on the main thread after every change.
    virtual ObserverId addChangeObserver(ChangeObserver observer) = 0;
    virtual void removeChangeObserver(ObserverId id) = 0;
};

}  // namespace zelk
