// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace zelk {

// Where a link handed to the app from outside goes (a URL on the command line, from the desktop entry or
// from another program): a page of the shop's own site opens in the window; any other web page goes to the
// desktop's browser, since the app is the shop's and not a browser; anything else (file:, javascript:, ...)
// is opened nowhere.
class OpenedLink {
  public:
    enum class Target { window, browser, nowhere };
    // shopHost: the locale's host setting (the shop's start page). Same site means the same host name (in
    // any case) and the same port, the scheme's default port counting as given. Without a usable shopHost
    // no link is the shop's.
    static Target target(const std::string& url, const std::optional<std::string>& shopHost);
};

}  // namespace zelk
