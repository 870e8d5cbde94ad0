// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/CookieStorage.h"
#include "platform/glib/GObjectPtr.h"

namespace zelk {

// Keeps WebKit's cookie manager and the shared cookie storage in step, both ways: a cookie that a page
// sets (Set-Cookie or document.cookie) reaches the storage, where the screens and the HTTP client see it,
// and a cookie that the storage gets from elsewhere (an HTTP response) reaches the web view.
//
// WebKit says only that something changed; the sync then reads all of WebKit's cookies and compares them
// with what WebKit held at the last look. Each side is told only what differs from what it holds, so a
// change copied to one side does not come back. While a copy to WebKit is on its way, WebKit's view of
// that cookie is ignored; once it has arrived, WebKit is read again.
class WebKitCookieSync {
  public:
    WebKitCookieSync(WebKitCookieManager* manager, CookieStorage& storage);
    ~WebKitCookieSync();
    WebKitCookieSync(const WebKitCookieSync&) = delete;
    WebKitCookieSync& operator=(const WebKitCookieSync&) = delete;

    // Gives WebKit exactly the storage's cookies, then follows changes on both sides. ready runs once
    // WebKit holds them, so that the first page load already sends them.
    void start(std::function<void()> ready);

  private:
    using Identity = std::tuple<std::string, std::string, std::string>;  // name, domain, path
    static Identity identityOf(const HttpCookie& cookie) { return {cookie.name, cookie.domain, cookie.path}; }
    static bool sameCookie(const HttpCookie& a, const HttpCookie& b);

    static void onWebKitChanged(WebKitCookieManager* manager, gpointer data);
    static void onReplaced(GObject* source, GAsyncResult* result, gpointer data);
    static void onAllCookies(GObject* source, GAsyncResult* result, gpointer data);
    static void onPushed(GObject* source, GAsyncResult* result, gpointer data);

    void readWebKit();
    void applyWebKitCookies(const std::vector<HttpCookie>& cookies);
    void onStorageChanged(const HttpCookie& cookie, bool removed);
    void pushToWebKit(const HttpCookie& cookie, bool removed);
    std::optional<HttpCookie> storedCookie(const Identity& identity) const;

    GObjectPtr<WebKitCookieManager> manager_;
    CookieStorage& storage_;
    GObjectPtr<GCancellable> cancellable_;
    CookieStorage::ObserverId observer_ = 0;
    gulong changedHandler_ = 0;
    std::function<void()> ready_;

    // What WebKit held at the last look, with the copies sent to it since.
    std::map<Identity, HttpCookie> webKitCookies_;
    // Copies on their way to WebKit, per cookie.
    std::map<Identity, int> pushesInFlight_;
    bool reading_ = false;
    bool readAgain_ = false;
    bool applying_ = false;
};

}  // namespace zelk
