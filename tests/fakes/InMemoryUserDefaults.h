// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>

#include "platform/UserDefaults.h"

namespace zelk::testing {

// Keeps preferences in three ordered maps so that a test can look into each layer directly.
// Lookups try values before registered, writes and removals touch values alone, and synchronize
// copies values into synchronized, which lets a test tell a pending write from a flushed one.
class InMemoryUserDefaults : public UserDefaults {
  public:
    std::optional<JsonValue> objectForKey(std::string_view key) const override {
        if (auto found = values.find(key); found != values.end()) {
            return found->second;
        }
        // Defaults show through only where no value is set, so removing a key brings its default
        // back.
        if (auto found = registered.find(key); found != registered.end()) {
            return found->second;
        }
        return std::nullopt;
    }
    void setObjectForKey(const JsonValue& value, std::string_view key) override {
        values.insert_or_assign(std::string(key), value);
    }
    void removeObjectForKey(std::string_view key) override {
        if (auto found = values.find(key); found != values.end()) {
            values.erase(found);
        }
    }
    bool synchronize() override {
        ++synchronizeCount;
        // A whole copy, so keys removed since the last call disappear here too.
        synchronized = values;
        return true;
    }
    void registerDefaults(const std::vector<std::pair<std::string, JsonValue>>& defaults) override {
        for (const auto& [key, value] : defaults) {
            registered.insert_or_assign(key, value);
        }
    }

    std::map<std::string, JsonValue, std::less<>> values;        // the persistent domain in memory
    std::map<std::string, JsonValue, std::less<>> synchronized;  // what the last synchronize() wrote
    std::map<std::string, JsonValue, std::less<>> registered;
    int synchronizeCount = 0;
};

}  // namespace zelk::testing
