// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/LocaleSettingsStore.h"

namespace zelk {

void LocaleSettingsStore::store(const JsonValue& settings, const std::string& localeCode) {
    defaults_.setObjectForKey(settings, localeCode);
}

bool LocaleSettingsStore::writeToDisk() {
    return defaults_.synchronize();
}

std::optional<JsonValue> LocaleSettingsStore::settingsForLocale(const std::string& localeCode) const {
    auto value = defaults_.objectForKey(localeCode);
    // The locale code is the key itself, without a prefix, so it can meet an unrelated default
    // such as a string; only an object is taken for locale settings.
    if (!value || !value->isObject()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace zelk
