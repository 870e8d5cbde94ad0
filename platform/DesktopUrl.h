// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelk {

// What of a tel:, sms:, mailto: or geo: URL goes to the desktop's handler for its scheme: the address part
// alone, so that a page cannot make the mail client attach a file, add hidden recipients or headers, or hand
// a handler parameters it never shows the user.
//
// - mailto: the recipients of the path, and the "subject" and "body" fields (the first of each);
// - tel: the number (digits, "+", "*", "#" and the visual separators "-", ".", "(", ")");
// - sms: the numbers, comma-separated, and "body";
// - geo: the coordinates (two or three numbers) and "q".
//
// Every kept value is decoded and escaped again, so what the handler gets is one plain URL of that scheme.
// Absent for another scheme, a number without a digit, or coordinates that are not numbers.
class DesktopUrl {
  public:
    static std::optional<std::string> reduce(std::string_view url);
};

}  // namespace zelk
