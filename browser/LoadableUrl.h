// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace zelk {

// Which texts the browser screen hands to its web view: absolute http or https URLs with a host, written
// with URL characters only. URLs reach the screen from the settings document, which comes over plain http,
// so a file:, javascript: or data: URL must not open local files or run script in the shop's page.
class LoadableUrl {
  public:
    static bool isLoadable(std::string_view text);
};

}  // namespace zelk
