// SPDX-License-Identifier: GPL-3.0-or-later
// The bounds of a settings document: a body is refused exactly when it is over the size bound, holds more
// locales than the locale bound, or a text over the text bound in what would be stored (or is unusable for
// the other reasons). The input is a count and one locale value, repeated under that many codes, so that
// small inputs reach the bounds.
#include <algorithm>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/simdjson/SimdJsonReader.h"
#include "settings/SettingsDocument.h"

namespace {

std::size_t longestText(const zelk::JsonValue& value) {
    std::size_t longest = value.isString() ? value.asStringView()->size() : 0;
    for (zelk::JsonValue element : value.elements()) {
        longest = std::max(longest, longestText(element));
    }
    for (zelk::JsonValue::Member member : value.members()) {
        longest = std::max({longest, member.name.size(), longestText(member.value)});
    }
    return longest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelk;
    static const SimdJsonReader reader;
    if (size < 2) {
        return 0;
    }
    const std::size_t count = ((static_cast<std::size_t>(data[0]) << 8) | data[1]) % 1100 + 1;
    const std::string_view locale = fuzz::bytesOf(data + 2, size - 2);
    std::string body = "{";
    for (std::size_t i = 0; i < count; ++i) {
        body += (i ? ",\"" : "\"") + std::to_string(i) + "-XX\":";
        body += locale;
    }
    body += "}";

    const bool tooLarge = SettingsDocument::unusableSize(body.size()).has_value();
    if (tooLarge != (body.size() > SettingsDocument::kMaximumBytes)) {
        fuzz::broken("the size bound does not refuse exactly the bodies over it");
    }
    if (tooLarge) {
        return 0;
    }
    const JsonParseResult document = reader.parse(body);
    const bool refused = SettingsDocument::unusableReason(document).has_value();
    bool expected = !document.value || !document.value->isObject();
    if (!expected) {
        std::size_t locales = 0;
        std::size_t longest = 0;
        for (JsonValue::Member member : document.value->members()) {
            if (const std::optional<JsonValue> settings =
                    SettingsDocument::localeSettingsFromLocaleObject(member.value)) {
                ++locales;
                longest = std::max({longest, member.name.size(), longestText(*settings)});
            }
        }
        expected = locales == 0 || locales > SettingsDocument::kMaximumLocales ||
                   longest > SettingsDocument::kMaximumText;
    }
    if (refused != expected) {
        fuzz::broken(refused ? "a document within the bounds refused" : "a document over a bound taken");
    }
    return 0;
}
