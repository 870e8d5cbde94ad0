// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>

#include "platform/CookieStorage.h"

namespace zelk::testing {

// Cookies in creation order; cookiesForUrl matches only the host (exactly, or as a subdomain of a
// ".domain" cookie), which is all the screens' tests need.
class InMemoryCookieStorage : public CookieStorage {
  public:
    std::vector<HttpCookie> cookies() const override { return stored; }
    std::optional<HttpCookie> firstCookieNamed(const std::string& name) const override;
    std::optional<HttpCookie> cookieWithIdentity(const HttpCookie& cookie) const override;
    std::vector<HttpCookie> cookiesForUrl(const std::string& url) const override;
    void setCookie(const HttpCookie& cookie) override;
    void deleteCookie(const HttpCookie& cookie) override;
    ObserverId addChangeObserver(ChangeObserver observer) override;
    void removeChangeObserver(ObserverId id) override { observers_.erase(id); }

    // Adds a cookie for domain with that name and value.
    void set(const std::string& name, const std::string& value, const std::string& domain = "shop.example") {
        HttpCookie cookie;
        cookie.name = name;
        cookie.value = value;
        cookie.domain = domain;
        setCookie(cookie);
    }

    std::vector<HttpCookie> stored;

  private:
    void notify(const HttpCookie& cookie, bool removed);
    std::map<ObserverId, ChangeObserver> observers_;
    ObserverId nextId_ = 1;
};

}  // namespace zelk::testing
