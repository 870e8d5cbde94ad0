// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace zelk {

// Hands a URL (tel:, geo:, https:) to the desktop's application for it.
class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    virtual void openURL(const std::string& url) = 0;
};

}  // namespace zelk
