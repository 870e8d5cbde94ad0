// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "platform/SystemInfo.h"

namespace zelk {

// The HTTP client's standard user-agent string, "%@ %@ (%@; %@ %@; %@)": application name (its UTF-8 bytes
// taken one by one as ISO-8859-1 characters), version ("2.0", or "2.0 rv:2.0.1" when the short version and
// the bundle version differ), device model, system name and version, locale identifier.
std::string standardUserAgent(const SystemInfo& info);

// The header bytes of a user-agent text: every character one byte (ISO-8859-1). Characters above U+00FF,
// which the standard string never holds, become "?".
std::string latin1HeaderBytes(std::string_view utf8);

}  // namespace zelk
