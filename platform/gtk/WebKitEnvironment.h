// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <webkit/webkit.h>

#include <string>
#include <string_view>

#include "platform/glib/GObjectPtr.h"

namespace zelk {

// WebKit's process-wide pieces for the app's web view: the web context with the web process extension
// that gives every page request the app's user-agent string, and a persistent network session.
class WebKitEnvironment {
  public:
    struct Options {
        // The app's user-agent string as the HTTP client holds it (UTF-8 text).
        std::string userAgent;
        // The folder holding the web process extension.
        std::string extensionsDirectory;
        // Website data and cache; $XDG_DATA_HOME/zelk and $XDG_CACHE_HOME/zelk by default.
        std::string dataDirectory = defaultDataDirectory();
        std::string cacheDirectory = defaultCacheDirectory();
    };

    explicit WebKitEnvironment(const Options& options);
    ~WebKitEnvironment();
    WebKitEnvironment(const WebKitEnvironment&) = delete;
    WebKitEnvironment& operator=(const WebKitEnvironment&) = delete;

    WebKitWebContext* context() const { return context_.get(); }
    WebKitNetworkSession* session() const { return session_.get(); }
    WebKitCookieManager* cookieManager() const {
        return webkit_network_session_get_cookie_manager(session_.get());
    }

    static std::string defaultDataDirectory();
    static std::string defaultCacheDirectory();

    // What the extension must put into the header so that the wire carries wireBytes. WebKit reads an
    // extension's header bytes as ISO-8859-1 characters and sends them as UTF-8, so the wanted bytes are
    // decoded as UTF-8 and each character written as one byte. A wire text that is no valid UTF-8, or
    // holds a character past U+00FF, cannot come out of WebKit byte for byte; its bytes are then passed as
    // they are.
    static std::string extensionHeaderBytes(std::string_view wireBytes);

  private:
    static void onInitializeWebProcessExtensions(WebKitWebContext* context, gpointer data);

    GObjectPtr<WebKitWebContext> context_;
    GObjectPtr<WebKitNetworkSession> session_;
    std::string extensionsDirectory_;
    std::string headerBytes_;
};

}  // namespace zelk
