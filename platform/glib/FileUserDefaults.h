// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>

#include "platform/JsonReader.h"
#include "platform/UserDefaults.h"

namespace zelk {

// User defaults kept in one JSON file, by default $XDG_CONFIG_HOME/zelk/user-defaults.json.
// synchronize() replaces the file atomically (temporary file, flushed to disk, renamed), so a crash at any
// moment leaves the old or the new file. A file that cannot be read as a JSON object reads as empty and is
// moved aside, not destroyed, before the next write.
class FileUserDefaults : public UserDefaults {
  public:
    FileUserDefaults(std::string path, const JsonReader& reader);

    static std::string defaultPath();

    std::optional<JsonValue> objectForKey(std::string_view key) const override;
    void setObjectForKey(const JsonValue& value, std::string_view key) override;
    void removeObjectForKey(std::string_view key) override;
    bool synchronize() override;
    void registerDefaults(const std::vector<std::pair<std::string, JsonValue>>& defaults) override;

    const std::string& path() const { return path_; }

  private:
    void load(const JsonReader& reader);

    std::string path_;
    std::string damagedFileToSetAside_;
    std::map<std::string, JsonValue, std::less<>> values_;
    std::map<std::string, JsonValue, std::less<>> registered_;
};

}  // namespace zelk
