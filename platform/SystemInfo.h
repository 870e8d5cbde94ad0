// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace zelk {

// The application's bundle information (deployment settings of the build).
struct BundleInfo {
    std::optional<std::string> displayName;   // "CFBundleDisplayName"
    std::optional<std::string> name;          // "CFBundleName"
    std::optional<std::string> shortVersion;  // "CFBundleShortVersionString"
    std::optional<std::string> version;       // "CFBundleVersion"
};

struct DeviceInfo {
    std::string model;
    std::string systemName;
    std::string systemVersion;
};

struct LocaleInfo {
    std::string languageCode;  // "sv"
    std::string countryCode;   // "SE"; empty when the locale names no region
    std::string identifier;    // "sv_SE"
};

struct SystemInfo {
    BundleInfo bundle;
    DeviceInfo device;
    LocaleInfo locale;
};

}  // namespace zelk
