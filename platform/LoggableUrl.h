// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace zelk {

// The part of a URL that may go into a log line: scheme, host, port and path. The query and the fragment
// (session tokens, the text a user typed) and any user name or password are left out. Text that is not an
// absolute URL is cut at its first "?" or "#" the same way.
std::string loggableUrl(std::string_view url);

}  // namespace zelk
