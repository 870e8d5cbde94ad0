#include "platform/soup/FileCookieStorage.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/soup/SoupCookies.h"

namespace zelk {

namespace {

bool isExpired(const HttpCookie& cookie, std::int64_t now) {
    return cookie.expires && *cookie.expires <= now;
}

std::int64_t now() {
    return std::time(nullptr);
}

std::optional<HttpCookie> cookieFromJson(const nlohmann::json& entry) {
    if (!entry.is_object()) {
        return std::nullopt;
    }
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto found = entry.find(key);
        if (found == entry.end() || !found->is_string()) {
            return std::nullopt;
        }
        return found->get<std::string>();
    };
    auto flag = [&](const char* key) {
        auto found = entry.find(key);
        return found != entry.end() && found->is_boolean() && found->get<bool>();
    };
    auto name = text("name");
    auto value = text("value");
    auto domain = text("domain");
    auto path = text("path");
    auto expires = entry.find("expires");
    if (!name || !value || !domain || !path || expires == entry.end() || !expires->is_number_integer()) {
        return std::nullopt;
    }
    HttpCookie cookie;
    cookie.name = *name;
    cookie.value = *value;
    cookie.domain = *domain;
    cookie.path = *path;
    cookie.expires = expires->get<std::int64_t>();
    cookie.secure = flag("secure");
    cookie.httpOnly = flag("httpOnly");
    return cookie;
}

}  // namespace

FileCookieStorage::FileCookieStorage(std::string path) : path_(std::move(path)) {
    load();
}

std::string FileCookieStorage::defaultPath() {
    // Not g_get_user_data_dir(), which keeps the first value it saw for the life of the process.
    const char* configured = g_getenv("XDG_DATA_HOME");
    const std::string dataHome = configured && g_path_is_absolute(configured)
                                     ? configured
                                     : std::string(g_get_home_dir()) + "/.local/share";
    return dataHome + "/zelk/cookies.json";
}

void FileCookieStorage::load() {
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (!g_file_get_contents(path_.c_str(), &contents, &length, &error)) {
        if (!g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT)) {
            zelkLog("could not read cookies %s: %s", path_.c_str(), error->message);
        }
        g_clear_error(&error);
        return;
    }
    const nlohmann::json document = nlohmann::json::parse(contents, contents + length, nullptr, false);
    g_free(contents);
    if (!document.is_object() || !document.contains("cookies") || !document["cookies"].is_array()) {
        zelkLog("cookies %s are damaged; starting without them", path_.c_str());
        return;
    }
    const std::int64_t at = now();
    for (const nlohmann::json& entry : document["cookies"]) {
        std::optional<HttpCookie> cookie = cookieFromJson(entry);
        if (!cookie || isExpired(*cookie, at)) {
            continue;
        }
        auto same = std::find_if(cookies_.begin(), cookies_.end(),
                                 [&](const HttpCookie& held) { return held.sameIdentity(*cookie); });
        if (same == cookies_.end()) {
            cookies_.push_back(std::move(*cookie));
        }
    }
}

void FileCookieStorage::save() const {
    nlohmann::json list = nlohmann::json::array();
    const std::int64_t at = now();
    for (const HttpCookie& cookie : cookies_) {
        if (!cookie.expires || isExpired(cookie, at)) {
            continue;
        }
        list.push_back({{"name", cookie.name},
                        {"value", cookie.value},
                        {"domain", cookie.domain},
                        {"path", cookie.path},
                        {"expires", *cookie.expires},
                        {"secure", cookie.secure},
                        {"httpOnly", cookie.httpOnly}});
    }
    // Cookie values from a server need not be UTF-8: replace what is not rather than throw.
    const std::string text =
        nlohmann::json{{"cookies", list}}.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
    gchar* folder = g_path_get_dirname(path_.c_str());
    const int made = g_mkdir_with_parents(folder, 0700);
    g_free(folder);
    if (made != 0) {
        zelkLog("could not create the folder of %s: %s", path_.c_str(), std::strerror(errno));
        return;
    }
    GError* error = nullptr;
    if (!g_file_set_contents_full(path_.c_str(), text.data(), static_cast<gssize>(text.size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
        zelkLog("could not write cookies %s: %s", path_.c_str(), error->message);
        g_clear_error(&error);
    }
}

std::vector<HttpCookie> FileCookieStorage::cookies() const {
    std::vector<HttpCookie> listed;
    const std::int64_t at = now();
    std::copy_if(cookies_.begin(), cookies_.end(), std::back_inserter(listed),
                 [&](const HttpCookie& cookie) { return !isExpired(cookie, at); });
    return listed;
}

std::vector<HttpCookie> FileCookieStorage::cookiesForUrl(const std::string& url) const {
    std::vector<HttpCookie> matching;
    GUri* parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!parsed) {
        return matching;
    }
    for (const HttpCookie& cookie : cookies_) {
        if (cookieAppliesToUrl(cookie, parsed)) {
            matching.push_back(cookie);
        }
    }
    g_uri_unref(parsed);
    return matching;
}

void FileCookieStorage::setCookie(const HttpCookie& cookie) {
    const std::int64_t at = now();
    if (isExpired(cookie, at)) {
        deleteCookie(cookie);
        return;
    }
    // A cookie that has expired is gone: one of its identity set now is a new cookie, at the end.
    std::erase_if(cookies_, [&](const HttpCookie& held) { return isExpired(held, at); });
    auto same = std::find_if(cookies_.begin(), cookies_.end(),
                             [&](const HttpCookie& held) { return held.sameIdentity(cookie); });
    const bool touchesFile = cookie.expires || (same != cookies_.end() && same->expires);
    if (same != cookies_.end()) {
        *same = cookie;
    } else {
        cookies_.push_back(cookie);
    }
    if (touchesFile) {
        save();
    }
    notify(cookie, false);
}

void FileCookieStorage::deleteCookie(const HttpCookie& cookie) {
    auto same = std::find_if(cookies_.begin(), cookies_.end(),
                             [&](const HttpCookie& held) { return held.sameIdentity(cookie); });
    if (same == cookies_.end()) {
        return;
    }
    const HttpCookie removed = *same;
    cookies_.erase(same);
    if (removed.expires) {
        save();
    }
    notify(removed, true);
}

CookieStorage::ObserverId FileCookieStorage::addChangeObserver(ChangeObserver observer) {
    const ObserverId id = nextObserverId_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void FileCookieStorage::removeChangeObserver(ObserverId id) {
    observers_.erase(id);
}

void FileCookieStorage::notify(const HttpCookie& cookie, bool removed) {
    // A copy, so that an observer may add or remove observers.
    const auto observers = observers_;
    for (const auto& [id, observer] : observers) {
        if (observers_.count(id)) {
            observer(cookie, removed);
        }
    }
}

}  // namespace zelk
