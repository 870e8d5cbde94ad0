// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fakes/InMemoryCookieStorage.h"

#include <algorithm>

namespace zelk::testing {

namespace {

// Keeps cookies in a plain list and tells observers about changes once the list has been updated.
// Setting a cookie replaces the one with the same identity or appends a new one; deleting goes by
// identity as well. Lookup by URL compares only the host with the cookie's domain, so path and
// scheme play no part. Lookups return copies, which later changes do not touch.
std::string hostOf(const std::string& url) {
    auto start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    auto end = url.find_first_of(":/?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

std::vector<HttpCookie> InMemoryCookieStorage::cookiesForUrl(const std::string& url) const {
    const std::string host = hostOf(url);
    std::vector<HttpCookie> matching;
    for (const HttpCookie& cookie : stored) {
        const bool exact = cookie.domain == host;
        // A leading dot covers the domain and its subdomains: ".example.com" matches "example.com"
        // and "shop.example.com", but not "myexample.com", because the dot is part of the compared
        // ending. Without the dot only the exact host matches.
        const bool sub = !cookie.domain.empty() && cookie.domain[0] == '.' &&
                         (host == cookie.domain.substr(1) ||
                          (host.size() > cookie.domain.size() && host.ends_with(cookie.domain)));
        if (exact || sub) {
            matching.push_back(cookie);
        }
    }
    return matching;
}

std::optional<HttpCookie> InMemoryCookieStorage::firstCookieNamed(const std::string& name) const {
    auto found =
        std::find_if(stored.begin(), stored.end(), [&](const HttpCookie& held) { return held.name == name; });
    return found == stored.end() ? std::nullopt : std::optional<HttpCookie>(*found);
}

std::optional<HttpCookie> InMemoryCookieStorage::cookieWithIdentity(const HttpCookie& cookie) const {
    auto found = std::find_if(stored.begin(), stored.end(),
                              [&](const HttpCookie& held) { return held.sameIdentity(cookie); });
    return found == stored.end() ? std::nullopt : std::optional<HttpCookie>(*found);
}

void InMemoryCookieStorage::setCookie(const HttpCookie& cookie) {
    auto found = std::find_if(stored.begin(), stored.end(),
                              [&](const HttpCookie& existing) { return existing.sameIdentity(cookie); });
    // Replacing in place keeps the cookie's position, which decides what firstCookieNamed() finds
    // among cookies of the same name.
    if (found != stored.end()) {
        *found = cookie;
    } else {
        stored.push_back(cookie);
    }
    notify(cookie, false);
}

void InMemoryCookieStorage::deleteCookie(const HttpCookie& cookie) {
    auto found = std::find_if(stored.begin(), stored.end(),
                              [&](const HttpCookie& existing) { return existing.sameIdentity(cookie); });
    if (found == stored.end()) {
        // Nothing was removed, so observers are not told.
        return;
    }
    stored.erase(found);
    // Observers receive the cookie passed in, whose value may differ from that of the one erased.
    notify(cookie, true);
}

CookieStorage::ObserverId InMemoryCookieStorage::addChangeObserver(ChangeObserver observer) {
    const ObserverId id = nextId_++;
    observers_[id] = std::move(observer);
    return id;
}

void InMemoryCookieStorage::notify(const HttpCookie& cookie, bool removed) {
    // Iterates over a copy, so an observer may register another during the call; the new one hears
    // of the next change.
    auto observers = observers_;
    for (auto& [id, observer] : observers) {
        observer(cookie, removed);
    }
}

}  // namespace zelk::testing
