// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/glib/FileUserDefaults.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/JsonWriter.h"
#include "platform/Log.h"
#include "platform/glib/StateFiles.h"

namespace zelk {

namespace {

// Keeps settings in two in-memory maps and saves one of them as JSON. The constructor fills
// values_ from the file once; after that, lookups and changes touch memory only, and synchronize
// writes values_ out whole. Entries in registered_ serve as fallbacks and never reach the disk.
// When the file's content is unusable, load only notes its path, and the next synchronize does the
// moving. A relative XDG_CONFIG_HOME is ignored in favour of .config in the home folder.
std::string configHome() {
    const char* configured = g_getenv("XDG_CONFIG_HOME");
    if (configured && g_path_is_absolute(configured)) {
        return configured;
    }
    return std::string(g_get_home_dir()) + "/.config";
}

}  // namespace

FileUserDefaults::FileUserDefaults(std::string path, const JsonReader& reader) : path_(std::move(path)) {
    load(reader);
}

std::string FileUserDefaults::defaultPath() {
    return configHome() + "/zelk/user-defaults.json";
}

// Every early return leaves values_ empty, so the object is usable whatever became of the file; a
// missing file is not even logged.
void FileUserDefaults::load(const JsonReader& reader) {
    removeStaleTemporaryFiles(path_);
    std::string contents;
    std::string error;
    switch (readRegularFile(path_, contents, error)) {
        case ReadOutcome::read:
            break;
        case ReadOutcome::missing:
            return;
        case ReadOutcome::notRegular:
        case ReadOutcome::tooLarge:  // not asked for: no limit
            damagedFileToSetAside_ = path_;
            zelkLog("user defaults %s are no regular file; starting empty and keeping it aside",
                    path_.c_str());
            return;
        case ReadOutcome::failed:
            zelkLog("could not read user defaults %s: %s", path_.c_str(), error.c_str());
            return;
    }
    JsonParseResult parsed = reader.parse(contents);
    // Valid JSON of another kind, such as an array, counts as damaged too, since only an object
    // has keys to look up.
    if (!parsed.value || !parsed.value->isObject()) {
        damagedFileToSetAside_ = path_;
        zelkLog("user defaults %s are damaged (%s); starting empty and keeping the file aside", path_.c_str(),
                parsed.value ? "not an object" : parsed.error.c_str());
        return;
    }
    for (JsonValue::Member member : parsed.value->members()) {
        // If a name occurs twice, emplace keeps the first value.
        values_.emplace(std::string(member.name), member.value);
    }
}

std::optional<JsonValue> FileUserDefaults::objectForKey(std::string_view key) const {
    if (auto found = values_.find(key); found != values_.end()) {
        return found->second;
    }
    if (auto found = registered_.find(key); found != registered_.end()) {
        return found->second;
    }
    return std::nullopt;
}

void FileUserDefaults::setObjectForKey(const JsonValue& value, std::string_view key) {
    values_.insert_or_assign(std::string(key), value);
}

// A registered default for the key shows through again: with 1 stored and 0 registered, a lookup
// gives 1 before this call and 0 after it.
void FileUserDefaults::removeObjectForKey(std::string_view key) {
    if (auto found = values_.find(key); found != values_.end()) {
        values_.erase(found);
    }
}

bool FileUserDefaults::synchronize() {
    gchar* folder = g_path_get_dirname(path_.c_str());
    // An existing folder counts as success; folders created here are open to the owner only.
    const int made = g_mkdir_with_parents(folder, 0700);
    g_free(folder);
    if (made != 0) {
        zelkLog("could not create the folder of %s: %s", path_.c_str(), std::strerror(errno));
        return false;
    }
    // Has to come before the write, which would replace the damaged file at the same path.
    if (!damagedFileToSetAside_.empty()) {
        GDateTime* now = g_date_time_new_now_local();
        gchar* stamp = g_date_time_format(now, "%Y%m%d-%H%M%S");
        g_date_time_unref(now);
        const std::string aside = damagedFileToSetAside_ + ".damaged-" + stamp;
        g_free(stamp);
        if (g_rename(damagedFileToSetAside_.c_str(), aside.c_str()) == 0) {
            zelkLog("damaged user defaults kept as %s", aside.c_str());
        }
        // Cleared so that later calls do not move aside the good file written below.
        damagedFileToSetAside_.clear();
    }
    std::vector<std::pair<std::string, JsonValue>> members(values_.begin(), values_.end());
    const std::string text = JsonWriter::write(JsonValue::object(members), true);
    GError* error = nullptr;
    const gboolean written = g_file_set_contents_full(
        path_.c_str(), text.data(), static_cast<gssize>(text.size()),
        static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE),
        0600, &error);
    if (!written) {
        zelkLog("could not write user defaults %s: %s", path_.c_str(), error->message);
        g_clear_error(&error);
        return false;
    }
    return true;
}

// Adds to earlier registrations; for a key given again, the later value wins.
void FileUserDefaults::registerDefaults(const std::vector<std::pair<std::string, JsonValue>>& defaults) {
    for (const auto& [key, value] : defaults) {
        registered_.insert_or_assign(key, value);
    }
}

}  // namespace zelk
