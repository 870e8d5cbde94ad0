// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "platform/JsonValue.h"

namespace zelk {

// What search mode needs of the screen it runs on: that screen's mode, its locale settings and its page
// loading.
class SearchScreenHost {
  public:
    virtual ~SearchScreenHost() = default;
    // Search mode starts only from browsing mode.
    virtual bool isBrowsing() const = 0;
    // The screen's mode becomes search mode, or browsing mode (whatever it was before).
    virtual void searchModeDidBegin() = 0;
    virtual void searchModeDidEnd() = 0;
    virtual std::optional<JsonValue> currentLocaleSettings() const = 0;
    virtual void goToURL(const std::optional<std::string>& url) = 0;
};

}  // namespace zelk
