#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/CookieStorage.h"

namespace zelk {

// The shared cookie storage. Cookies with an expiry are kept in one file, by default
// $XDG_DATA_HOME/zelk/cookies.json, replaced atomically after every change that touches them, so they
// survive restarts; session cookies live only in memory. Order as CookieStorage documents: creation order,
// oldest first, also across restarts. Expired cookies are neither listed nor sent; setting a cookie whose
// expiry has passed deletes the stored cookie of its identity, which is how servers delete cookies.
// Main thread only.
class FileCookieStorage : public CookieStorage {
  public:
    explicit FileCookieStorage(std::string path = defaultPath());

    // $XDG_DATA_HOME/zelk/cookies.json (~/.local/share when unset), read from the environment at each call.
    static std::string defaultPath();

    std::vector<HttpCookie> cookies() const override;
    std::vector<HttpCookie> cookiesForUrl(const std::string& url) const override;
    void setCookie(const HttpCookie& cookie) override;
    void deleteCookie(const HttpCookie& cookie) override;
    ObserverId addChangeObserver(ChangeObserver observer) override;
    void removeChangeObserver(ObserverId id) override;

    const std::string& path() const { return path_; }

  private:
    void load();
    void save() const;
    void notify(const HttpCookie& cookie, bool removed);

    std::string path_;
    std::vector<HttpCookie> cookies_;
    std::map<ObserverId, ChangeObserver> observers_;
    ObserverId nextObserverId_ = 1;
};

}  // namespace zelk
