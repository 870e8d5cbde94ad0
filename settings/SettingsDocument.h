// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "platform/JsonReader.h"
#include "platform/JsonValue.h"

namespace zelk {

// The shop's settings document: one object per locale code, each turned into the flat locale settings
// dictionary that the app stores under the code.
class SettingsDocument {
  public:
    // The locale settings for one locale object, keys in their fixed order. A missing, null or mistyped
    // member leaves its key out; absent when the locale value is not an object (that locale is skipped).
    static std::optional<JsonValue> localeSettingsFromLocaleObject(const JsonValue& localeObject);

    // Why a parsed body gives the app no locale to store: no JSON document (the reader's error), an
    // outermost value that is no object, or no member that is a locale object. Absent when some locale
    // would be stored.
    static std::optional<std::string> unusableReason(const JsonParseResult& document);
};

}  // namespace zelk
