// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "platform/JsonValue.h"
#include "platform/UserDefaults.h"

namespace zelk {

// The stored locale settings: one user-defaults entry per locale code, replaced whole when a download
// delivers that locale again, never deleted. Nothing is cached, so a later store is seen at once.
class LocaleSettingsStore {
  public:
    explicit LocaleSettingsStore(UserDefaults& defaults) : defaults_(defaults) {}

    // Stores the settings under the code, in memory until writeToDisk().
    void store(const JsonValue& settings, const std::string& localeCode);
    // Writes every stored locale to disk in one replace of the defaults; false when it failed.
    bool writeToDisk();
    // The settings stored under the code, or absent (also when the entry is not a dictionary).
    std::optional<JsonValue> settingsForLocale(const std::string& localeCode) const;

  private:
    UserDefaults& defaults_;
};

}  // namespace zelk
