// SPDX-License-Identifier: GPL-3.0-or-later
// What goes to the desktop's handlers: one plain URL of the same scheme, of URL characters only, whose
// fields are only the allowed ones, and which reduces to itself.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/DesktopUrl.h"

namespace {

// A scheme not named here, tel among them, allows no field, and neither does an empty name.
bool allowedField(const std::string& scheme, std::string_view name) {
    if (scheme == "mailto") {
        return name == "subject" || name == "body";
    }
    if (scheme == "sms") {
        return name == "body";
    }
    return scheme == "geo" && name == "q";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelk;
    const std::optional<std::string> reduced = DesktopUrl::reduce(fuzz::bytesOf(data, size));
    // Refusing the input is a valid outcome, so only a URL that was handed back is checked.
    if (!reduced) {
        return 0;
    }
    for (unsigned char c : *reduced) {
        if (c <= ' ' || c >= 0x7F || c == '#') {
            fuzz::broken("a handed URL with a character that is no plain URL character");
        }
    }
    // Without a colon the whole text counts as the scheme; the comparison below is case-sensitive.
    const std::string scheme = reduced->substr(0, reduced->find(':'));
    if (scheme != "mailto" && scheme != "tel" && scheme != "sms" && scheme != "geo") {
        fuzz::broken("a handed URL of another scheme");
    }
    const std::size_t question = reduced->find('?');
    if (question != std::string::npos) {
        if (scheme == "tel") {
            fuzz::broken("a tel: URL with fields");
        }
        std::string_view rest = std::string_view(*reduced).substr(question + 1);
        for (;;) {
            const std::size_t amp = rest.find('&');
            const std::string_view field = rest.substr(0, amp);
            // The name ends at the first "=", so "body=a=b" gives "body"; a field without one is
            // all name. A trailing "?" or "&" leaves an empty field, which is reported.
            if (!allowedField(scheme, field.substr(0, field.find('=')))) {
                fuzz::broken("a handed URL with a field that is not allowed");
            }
            // Must come before the step below: npos + 1 wraps to 0 and would read the same field
            // forever.
            if (amp == std::string_view::npos) {
                break;
            }
            rest = rest.substr(amp + 1);
        }
    }
    // Compares optionals, so refusing its own result counts as broken too.
    if (DesktopUrl::reduce(*reduced) != reduced) {
        fuzz::broken("a handed URL that does not reduce to itself");
    }
    return 0;
}
