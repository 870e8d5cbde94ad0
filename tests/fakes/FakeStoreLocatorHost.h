// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "storelocator/StoreLocatorHost.h"

namespace zelk::testing {

// The screen that opens the store locator: answers with what the test set and records the bar presses and
// dismissals handed to it.
class FakeStoreLocatorHost : public StoreLocatorHost {
  public:
    const std::optional<std::string>& currentLocale() const override { return locale; }
    std::optional<JsonValue> currentLocaleSettings() const override { return settings; }
    std::optional<MapScreenView::BarTitles> barTitles() const override { return titles; }
    std::optional<std::string> basketBadgeText() const override { return badge; }
    void barButtonWasClicked(int tag) override { presses.push_back(tag); }
    void dismissStoreLocatorAnimated(bool animated) override { dismissals.push_back(animated); }

    std::optional<std::string> locale;
    std::optional<JsonValue> settings;
    std::optional<MapScreenView::BarTitles> titles;
    std::optional<std::string> badge;
    std::vector<int> presses;
    std::vector<bool> dismissals;
};

}  // namespace zelk::testing
