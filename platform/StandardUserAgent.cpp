// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/StandardUserAgent.h"

#include <glib.h>

namespace zelk {

namespace {

// Each byte becomes the ISO-8859-1 character of that value, written in UTF-8.
std::string bytesAsLatin1Characters(std::string_view bytes) {
    std::string result;
    for (unsigned char byte : bytes) {
        // Six bytes is the most g_unichar_to_utf8 writes, and it adds no terminator, hence the
        // explicit length below. Byte C3 becomes U+00C3, written as C3 83.
        char buffer[6];
        const int length = g_unichar_to_utf8(byte, buffer);
        result.append(buffer, static_cast<std::size_t>(length));
    }
    return result;
}

std::string versionText(const BundleInfo& bundle) {
    if (bundle.shortVersion && bundle.version) {
        if (*bundle.shortVersion == *bundle.version) {
            return *bundle.shortVersion;
        }
        return *bundle.shortVersion + " rv:" + *bundle.version;
    }
    // At most one version is present here; with neither the text is empty.
    return bundle.shortVersion.value_or(bundle.version.value_or(""));
}

}  // namespace

std::string standardUserAgent(const SystemInfo& info) {
    const std::string name =
        bytesAsLatin1Characters(info.bundle.displayName.value_or(info.bundle.name.value_or("")));
    return name + " " + versionText(info.bundle) + " (" + info.device.model + "; " + info.device.systemName +
           " " + info.device.systemVersion + "; " + info.locale.identifier + ")";
}

// Reverses bytesAsLatin1Characters: C3 83 C2 A9 decodes to U+00C3 and U+00A9 and leaves as C3 A9,
// the name's own UTF-8 bytes.
std::string latin1HeaderBytes(std::string_view utf8) {
    std::string bytes;
    bytes.reserve(utf8.size());
    const char* at = utf8.data();
    const char* end = at + utf8.size();
    while (at < end) {
        const gunichar character = g_utf8_get_char_validated(at, end - at);
        if (character == static_cast<gunichar>(-1) || character == static_cast<gunichar>(-2)) {
            bytes.push_back('?');
            ++at;
            continue;
        }
        bytes.push_back(character <= 0xFF ? static_cast<char>(character) : '?');
        at = g_utf8_next_char(at);
    }
    return bytes;
}

}  // namespace zelk
