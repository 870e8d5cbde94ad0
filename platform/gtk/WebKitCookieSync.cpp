// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/WebKitCookieSync.h"

#include <memory>
#include <optional>

#include "platform/glib/CxxCallbacks.h"
#include "platform/soup/SoupCookies.h"

namespace zelk {

namespace {

struct Push {
    WebKitCookieSync* sync;
    std::tuple<std::string, std::string, std::string> identity;
    bool removed;
};

GList* newSoupCookieList(const std::vector<HttpCookie>& cookies) {
    GList* list = nullptr;
    for (const HttpCookie& cookie : cookies) {
        list = g_list_prepend(list, newSoupCookie(cookie));
    }
    return g_list_reverse(list);
}

void freeSoupCookieList(GList* list) {
    g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
}

// True when the operation ran; false when it was cancelled because the sync is gone.
bool finished(GError* error) {
    if (!error) {
        return true;
    }
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (!cancelled) {
        g_warning("zelk: cookie sync with the web view: %s", error->message);
    }
    g_error_free(error);
    return !cancelled;
}

}  // namespace

WebKitCookieSync::WebKitCookieSync(WebKitCookieManager* manager, CookieStorage& storage)
    : manager_(GObjectPtr<WebKitCookieManager>::retain(manager)),
      storage_(storage),
      cancellable_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {}

WebKitCookieSync::~WebKitCookieSync() {
    if (observer_) {
        storage_.removeChangeObserver(observer_);
    }
    if (changedHandler_) {
        g_signal_handler_disconnect(manager_.get(), changedHandler_);
    }
    // Callbacks still to come see the cancellation and leave this object alone.
    g_cancellable_cancel(cancellable_.get());
}

bool WebKitCookieSync::sameCookie(const HttpCookie& a, const HttpCookie& b) {
    return a.sameIdentity(b) && a.value == b.value && a.expires == b.expires && a.secure == b.secure &&
           a.httpOnly == b.httpOnly;
}

void WebKitCookieSync::start(std::function<void()> ready) {
    ready_ = std::move(ready);
    const std::vector<HttpCookie> cookies = storage_.cookies();
    for (const HttpCookie& cookie : cookies) {
        webKitCookies_[identityOf(cookie)] = cookie;
    }
    observer_ = storage_.addChangeObserver(
        [this](const HttpCookie& cookie, bool removed) { onStorageChanged(cookie, removed); });
    changedHandler_ =
        g_signal_connect(manager_.get(), "changed", G_CALLBACK(&WebKitCookieSync::onWebKitChanged), this);
    if (cookies.empty()) {
        // WebKit keeps no cookies of its own between starts (no persistent storage is set), so its jar is
        // empty already; it takes no empty list either.
        auto ready = std::move(ready_);
        ready_ = nullptr;
        if (ready) {
            ready();
        }
        return;
    }
    GList* list = newSoupCookieList(cookies);
    webkit_cookie_manager_replace_cookies(manager_.get(), list, cancellable_.get(),
                                          &WebKitCookieSync::onReplaced, this);
    freeSoupCookieList(list);
}

void WebKitCookieSync::onReplaced(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    webkit_cookie_manager_replace_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
    if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        g_error_free(error);
        return;
    }
    // A failure is logged; the window opens all the same.
    finished(error);
    auto* self = static_cast<WebKitCookieSync*>(data);
    if (auto ready = std::move(self->ready_)) {
        self->ready_ = nullptr;
        ready();
    }
}

void WebKitCookieSync::onWebKitChanged(WebKitCookieManager*, gpointer data) {
    static_cast<WebKitCookieSync*>(data)->readWebKit();
}

void WebKitCookieSync::readWebKit() {
    if (reading_) {
        readAgain_ = true;
        return;
    }
    reading_ = true;
    webkit_cookie_manager_get_all_cookies(manager_.get(), cancellable_.get(), &WebKitCookieSync::onAllCookies,
                                          this);
}

void WebKitCookieSync::onAllCookies(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GList* list = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
    if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        g_error_free(error);
        return;
    }
    auto* self = static_cast<WebKitCookieSync*>(data);
    self->reading_ = false;
    if (finished(error)) {
        std::vector<HttpCookie> cookies;
        for (GList* item = list; item; item = item->next) {
            cookies.push_back(httpCookieFromSoupCookie(static_cast<SoupCookie*>(item->data)));
        }
        freeSoupCookieList(list);
        self->applyWebKitCookies(cookies);
    }
    if (self->readAgain_) {
        self->readAgain_ = false;
        self->readWebKit();
    }
}

std::optional<HttpCookie> WebKitCookieSync::storedCookie(const Identity& identity) const {
    HttpCookie key;
    std::tie(key.name, key.domain, key.path) = identity;
    return storage_.cookieWithIdentity(key);
}

void WebKitCookieSync::applyWebKitCookies(const std::vector<HttpCookie>& cookies) {
    std::map<Identity, HttpCookie> now;
    for (const HttpCookie& cookie : cookies) {
        now[identityOf(cookie)] = cookie;
    }
    std::vector<HttpCookie> changed;
    std::vector<HttpCookie> removed;
    for (const auto& [identity, cookie] : now) {
        if (pushesInFlight_.count(identity)) {
            continue;
        }
        auto before = webKitCookies_.find(identity);
        if (before == webKitCookies_.end() || !sameCookie(before->second, cookie)) {
            changed.push_back(cookie);
        }
    }
    for (const auto& [identity, cookie] : webKitCookies_) {
        if (!pushesInFlight_.count(identity) && !now.count(identity)) {
            removed.push_back(cookie);
        }
    }
    // WebKit's view is taken over before the storage hears of it, so the storage's notifications find
    // nothing to copy back.
    for (const HttpCookie& cookie : changed) {
        webKitCookies_[identityOf(cookie)] = cookie;
    }
    for (const HttpCookie& cookie : removed) {
        webKitCookies_.erase(identityOf(cookie));
    }
    applying_ = true;
    for (const HttpCookie& cookie : changed) {
        const std::optional<HttpCookie> stored = storedCookie(identityOf(cookie));
        if (!stored || !sameCookie(*stored, cookie)) {
            storage_.setCookie(cookie);
        }
    }
    for (const HttpCookie& cookie : removed) {
        // Only a cookie that nobody changed since WebKit last held it; a newer one wins.
        const std::optional<HttpCookie> stored = storedCookie(identityOf(cookie));
        if (stored && sameCookie(*stored, cookie)) {
            storage_.deleteCookie(cookie);
        }
    }
    applying_ = false;
}

void WebKitCookieSync::onStorageChanged(const HttpCookie& cookie, bool removed) {
    // WebKit's own changes are not copied back to it. A removal while they are applied is the storage's
    // own doing (a cookie evicted to stay within its limits), and WebKit must lose that cookie too, or it
    // would go on sending it.
    if (applying_ && !removed) {
        return;
    }
    const Identity identity = identityOf(cookie);
    auto known = webKitCookies_.find(identity);
    if (removed) {
        if (known == webKitCookies_.end()) {
            return;
        }
        webKitCookies_.erase(known);
    } else {
        if (known != webKitCookies_.end() && sameCookie(known->second, cookie)) {
            return;
        }
        webKitCookies_[identity] = cookie;
    }
    pushToWebKit(cookie, removed);
}

void WebKitCookieSync::pushToWebKit(const HttpCookie& cookie, bool removed) {
    ++pushesInFlight_[identityOf(cookie)];
    gpointer push = holdForCallback(Push{this, identityOf(cookie), removed});
    SoupCookie* soupCookie = newSoupCookie(cookie);
    if (removed) {
        webkit_cookie_manager_delete_cookie(manager_.get(), soupCookie, cancellable_.get(),
                                            &WebKitCookieSync::onPushed, push);
    } else {
        webkit_cookie_manager_add_cookie(manager_.get(), soupCookie, cancellable_.get(),
                                         &WebKitCookieSync::onPushed, push);
    }
    soup_cookie_free(soupCookie);
}

void WebKitCookieSync::onPushed(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Push> push = takeFromCallback<Push>(data);
    GError* error = nullptr;
    if (push->removed) {
        webkit_cookie_manager_delete_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
    } else {
        webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
    }
    if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        g_error_free(error);
        return;
    }
    finished(error);
    WebKitCookieSync* self = push->sync;
    auto pending = self->pushesInFlight_.find(push->identity);
    if (pending != self->pushesInFlight_.end() && --pending->second <= 0) {
        self->pushesInFlight_.erase(pending);
    }
    // Whatever WebKit did meanwhile with the cookies on their way was ignored: look again, once the last of
    // them has arrived (a look per copy would read the whole jar once per cookie of a burst).
    if (self->pushesInFlight_.empty()) {
        self->readWebKit();
    }
}

}  // namespace zelk
