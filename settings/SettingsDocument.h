// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/JsonReader.h"
#include "platform/JsonValue.h"

namespace zelk {

// The shop's settings document: one object per locale code, each turned into the flat locale settings
// dictionary that the app stores under the code.
class SettingsDocument {
  public:
    // The locale settings for one locale object, keys in their fixed order. A missing, null or mistyped
    // member leaves its key out; absent when the locale value is not an object (that locale is skipped).
    static std::optional<JsonValue> localeSettingsFromLocaleObject(const JsonValue& localeObject);

    // Why a parsed body gives the app no locale to store: no JSON document (the reader's error), an
    // outermost value that is no object, no member that is a locale object, more locales than
    // kMaximumLocales, or a text in what would be stored longer than kMaximumText. Absent when the locales
    // would be stored.
    static std::optional<std::string> unusableReason(const JsonParseResult& document);
    // Why a body of that size is not even read: it is over kMaximumBytes. Absent otherwise.
    static std::optional<std::string> unusableSize(std::size_t bytes);

    // The bounds of a document the app takes. The chain's document is a few kilobytes per locale (the demo
    // shop's five locales, 1.1 KB each); the bounds leave room for a thousand locales of four times that,
    // and keep a broken or hostile answer from holding up the window, filling memory or slowing every
    // look of a screen reader at a label:
    // - the whole body, 4 MiB: read and stored in well under a second;
    // - locales, 1,000: there are about 250 countries, and a shop serves a few languages in each at most;
    // - one text (a label, a URL, a locale code), 4 KiB: far beyond any caption, and beyond the URL length
    //   that servers and proxies commonly take.
    static constexpr std::size_t kMaximumBytes = 4 * 1024 * 1024;
    static constexpr std::size_t kMaximumLocales = 1000;
    static constexpr std::size_t kMaximumText = 4096;
};

}  // namespace zelk
