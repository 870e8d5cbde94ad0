// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "demoshop/DemoTiles.h"
#include "demoshop/ShopData.h"
#include "demoshop/ShopPages.h"

namespace zelk::demoshop {

// The request target, checked: path segments decoded one by one ("." and ".." segments, escaped
// slashes, escaped NUL bytes and broken escapes are refused), the query kept raw.
struct RequestTarget {
    std::string path;                   // decoded, with its slashes as sent
    std::vector<std::string> segments;  // decoded, without a trailing empty segment
    std::string query;                  // raw, without "?"

    static std::optional<RequestTarget> parse(std::string_view target);
};

struct ShopRequest {
    std::string method;
    std::string rawTarget;
    RequestTarget target;
    std::string baseUrl;  // "http://" and the Host header
    std::string cookieHeader;
};

struct ShopResponse {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // Large documents kept by the shop (the store directory) are passed by reference, with their
    // gzip form when the shop has it.
    const std::string* sharedBody = nullptr;
    const std::string* sharedGzipBody = nullptr;

    const std::string& content() const { return sharedBody ? *sharedBody : body; }
};

// What the shop answers, from the request alone: settings document, pages, autosuggest, store
// directory, static files, the demo map tiles and the /redirect/N chain. Faults, logging and gzip are
// the server's.
class ShopSite {
  public:
    explicit ShopSite(const ShopData& data) : data_(data), pages_(data) {}

    ShopResponse handle(const ShopRequest& request, bool acceptsGzip) const;

    // Page requests are the ones the "pages down" switch stops: everything but the settings
    // document, the JSON services and the control endpoint.
    static bool isPage(const RequestTarget& target);

    std::string error500Page(const std::string& path) const { return pages_.error500(path); }

    static constexpr int kMaximumRedirectHops = 100;

  private:
    ShopResponse settingsDocument(const ShopRequest& request) const;
    ShopResponse autosuggest(const ShopRequest& request) const;
    ShopResponse storeDirectory(const ShopRequest& request, bool acceptsGzip) const;
    ShopResponse staticFile(const std::string& name) const;
    ShopResponse redirect(const ShopRequest& request, bool acceptsGzip) const;
    ShopResponse localePage(const ShopRequest& request, const LocaleTexts& texts) const;
    const LocaleTexts* localeParameter(const ShopRequest& request, ShopResponse& error) const;

    const ShopData& data_;
    ShopPages pages_;
    DemoTiles tiles_;
};

}  // namespace zelk::demoshop
