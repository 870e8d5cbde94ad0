// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SystemInfo.h"

namespace zelk {

// Bundle, device and locale information on Linux.
class LinuxSystemInfo {
  public:
    // Name and versions are deployment settings of the build.
    static BundleInfo bundle();
    // model: the machine's product name from DMI (for example "ThinkPad X1 Carbon"), else the processor
    // architecture ("x86_64"); systemName: the distribution's NAME from os-release ("Debian GNU/Linux"),
    // else the kernel name; systemVersion: os-release VERSION_ID ("12"), else the kernel release.
    static DeviceInfo device();
    // From the POSIX locale environment (LC_ALL, then LC_MESSAGES, then LANG): "sv_SE.UTF-8" gives
    // language "sv", country "SE" and identifier "sv_SE". "C", "POSIX" or nothing gives "en" without a
    // region.
    static LocaleInfo locale();
    static LocaleInfo localeFromName(const char* name);

    static SystemInfo current() { return SystemInfo{bundle(), device(), locale()}; }
};

}  // namespace zelk
