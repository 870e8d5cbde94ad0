// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WebView.h"

namespace zelk {

// Where a navigation asked for by a page goes, by the URL's scheme:
//
// - http and https stay in the web view, also for other hosts; a new-window request becomes a navigation of
//   the web view itself, but only for a URL the browser screen would load itself (see LoadableUrl), and only
//   when the page itself asked for it: a frame of another origin (or a sandboxed one) would otherwise reach
//   the top page with the page's cookies and referrer, and a form's POST would become a GET without its
//   data. Those are refused.
// - tel:, mailto:, sms: and geo: are handed to the desktop when the user's click in the page asked for them
//   (not one in a frame of another origin), and only their address part (DesktopUrl); a page cannot open
//   them by itself. One press opens at most one (the screen keeps count).
// - about: and blob: (documents a page makes itself) are left to the web engine.
// - file:, data:, javascript: and every other scheme are refused: a page must not open local files or run
//   script under the shop's origin that way. The engine does not say whether a navigation is for the page
//   or for a frame in it, so a frame is held to the same rule.
class NavigationPolicy {
  public:
    static NavigationDecision decide(const NavigationRequest& request);
    // tel:, mailto:, sms:, geo:.
    static bool isDesktopScheme(const std::string& url);
};

}  // namespace zelk
