// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "storelocator/StoreLocatorHost.h"

namespace zelk {

// What the store map screen takes from the browser screen when "showMapSegue" runs: the directory URL of
// the current locale and a back reference (not owned) to the browser screen.
class MapScreenHandOver {
  public:
    virtual ~MapScreenHandOver() = default;
    virtual void setStoreLocatorURL(const std::optional<std::string>& url) = 0;
    virtual void setMainViewController(StoreLocatorHost* screen) = 0;
};

}  // namespace zelk
