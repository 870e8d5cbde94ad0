// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "platform/JsonValue.h"
#include "platform/MapScreenView.h"

namespace zelk {

// What the store locator takes from the screen that opens it (the browser screen), which outlives it: the
// locale in use and its settings, the bar's labels and badge to copy, the bar's actions, and the dismissal
// of the store locator.
class StoreLocatorHost {
  public:
    virtual ~StoreLocatorHost() = default;
    virtual const std::optional<std::string>& currentLocale() const = 0;
    // The settings stored for currentLocale(), read anew on every call.
    virtual std::optional<JsonValue> currentLocaleSettings() const = 0;
    // The bar's captions; absent while the host's bar shows its layout's own (no locale applied yet), which
    // the store locator's bar then keeps too.
    virtual std::optional<MapScreenView::BarTitles> barTitles() const = 0;
    // The text of the basket badge, absent when there is no badge.
    virtual std::optional<std::string> basketBadgeText() const = 0;
    // A press on the store locator's bar button with that bar tag, acted on as a press on the host's own.
    virtual void barButtonWasClicked(int tag) = 0;
    virtual void dismissStoreLocatorAnimated(bool animated) = 0;
};

}  // namespace zelk
