// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/JsonValue.h"

namespace zelk {

// Persistent key-value store for strings, numbers, booleans, dictionaries and arrays. Lookups see the
// persistent domain first, then the registration domain, which lives in memory only and is never written.
class UserDefaults {
  public:
    virtual ~UserDefaults() = default;

    virtual std::optional<JsonValue> objectForKey(std::string_view key) const = 0;
    virtual void setObjectForKey(const JsonValue& value, std::string_view key) = 0;
    virtual void removeObjectForKey(std::string_view key) = 0;
    // Writes the persistent domain to disk now; false when it could not be written.
    virtual bool synchronize() = 0;
    virtual void registerDefaults(const std::vector<std::pair<std::string, JsonValue>>& defaults) = 0;
};

}  // namespace zelk
