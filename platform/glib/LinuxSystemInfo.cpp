// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/glib/LinuxSystemInfo.h"

#include <glib.h>
#include <sys/utsname.h>

#include <string>

#include "BuildConfig.h"

namespace zelk {

namespace {

// Gathers the app's name and versions, a description of the machine and the user's locale from
// build constants, small system files, uname and environment variables. The file readers return an
// empty string for what they cannot find, and device() takes that as the cue to use the matching
// uname field. Locale names pass through localeFromName, which splits them into language and
// region. Nothing is cached, so a call reads its sources anew.
std::string firstLineOf(const char* path) {
    gchar* contents = nullptr;
    if (!g_file_get_contents(path, &contents, nullptr, nullptr)) {
        return {};
    }
    std::string line(contents);
    g_free(contents);
    line = line.substr(0, line.find('\n'));
    while (!line.empty() && g_ascii_isspace(line.back())) {
        line.pop_back();
    }
    return line;
}

std::string osReleaseValue(const char* key) {
    // The first file that can be read decides, even when it lacks the key; the second is tried
    // only when the first cannot be read.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        gchar* contents = nullptr;
        if (!g_file_get_contents(path, &contents, nullptr, nullptr)) {
            continue;
        }
        std::string result;
        gchar** lines = g_strsplit(contents, "\n", -1);
        // With the equals sign in the prefix, a longer key that merely begins with key does not
        // match.
        const std::string prefix = std::string(key) + "=";
        for (gchar** line = lines; *line; ++line) {
            if (g_str_has_prefix(*line, prefix.c_str())) {
                // Values may be quoted as in a shell: "12" in quotes gives 12. Malformed quoting
                // makes g_shell_unquote return null, which becomes an empty value.
                gchar* unquoted = g_shell_unquote(*line + prefix.size(), nullptr);
                result = unquoted ? unquoted : "";
                g_free(unquoted);
                break;
            }
        }
        g_strfreev(lines);
        g_free(contents);
        return result;
    }
    return {};
}

}  // namespace

BundleInfo LinuxSystemInfo::bundle() {
    return BundleInfo{std::nullopt, std::string(build::kAppName), std::string(build::kShortVersion),
                      std::string(build::kBundleVersion)};
}

DeviceInfo LinuxSystemInfo::device() {
    // Zeroed, so that the fields are empty strings should uname fail.
    utsname names{};
    uname(&names);
    DeviceInfo device;
    device.model = firstLineOf("/sys/class/dmi/id/product_name");
    if (device.model.empty()) {
        device.model = names.machine;
    }
    device.systemName = osReleaseValue("NAME");
    if (device.systemName.empty()) {
        device.systemName = names.sysname;
    }
    device.systemVersion = osReleaseValue("VERSION_ID");
    if (device.systemVersion.empty()) {
        device.systemVersion = names.release;
    }
    return device;
}

LocaleInfo LinuxSystemInfo::localeFromName(const char* name) {
    std::string text = name ? name : "";
    // language[_territory][.codeset][@modifier]
    text = text.substr(0, text.find_first_of(".@"));
    LocaleInfo locale;
    if (text.empty() || text == "C" || text == "POSIX") {
        locale.languageCode = "en";
        locale.identifier = "en";
        return locale;
    }
    const auto underscore = text.find('_');
    locale.languageCode = text.substr(0, underscore);
    if (underscore != std::string::npos) {
        locale.countryCode = text.substr(underscore + 1);
    }
    locale.identifier =
        locale.countryCode.empty() ? locale.languageCode : locale.languageCode + "_" + locale.countryCode;
    return locale;
}

LocaleInfo LinuxSystemInfo::locale() {
    // The user's list of languages (LANGUAGE=sv_SE:en), which gettext follows, comes first: its first entry
    // that names a region. An entry without one ("en") cannot name a shop's locale.
    const char* languages = g_getenv("LANGUAGE");
    if (languages && *languages) {
        g_auto(GStrv) entries = g_strsplit(languages, ":", -1);
        for (char** entry = entries; *entry != nullptr; ++entry) {
            const LocaleInfo chosen = localeFromName(*entry);
            // With LANGUAGE=en:de_DE, "en" is passed over and de_DE taken. An empty entry or "C"
            // comes back without a region and is passed over too.
            if (!chosen.countryCode.empty()) {
                return chosen;
            }
        }
    }
    // The first variable that is set and not empty decides, with or without a region: LC_ALL=C
    // gives "en" whatever LANG says.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = g_getenv(variable);
        if (value && *value) {
            return localeFromName(value);
        }
    }
    return localeFromName(nullptr);
}

}  // namespace zelk
