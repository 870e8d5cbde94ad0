// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/JsonValue.h"
#include "storelocator/ZelkStore.h"

namespace zelk {

// The store directory's format: {"storeDetails": [entry, ...]}, and the rules that turn one entry into a
// record. Read leniently: a missing or mistyped member counts as absent; of two members with one name the
// first counts.
class StoreDirectory {
  public:
    // The entries of "storeDetails", in order; none when the document is absent, not an object, or has no
    // "storeDetails" array.
    static JsonValue::Range<JsonValue::ElementIterator> storeEntries(
        const std::optional<JsonValue>& document);

    // The record of one entry, or nullptr when the entry has no "storesLocation" object. currentLocale
    // chooses the day names of the opening hours. The record keeps the entry: its coordinate and name are
    // read now, its other texts when first asked for (writeEntryTexts).
    static std::shared_ptr<ZelkStore> storeFromEntry(const JsonValue& entry,
                                                     const std::optional<std::string>& currentLocale);
    // Writes an entry's address (also the subtitle), telephone, opening hours (dayNames: the locale's
    // OpeningHours::DayNames, or nullptr) and holiday hours.
    static void writeEntryTexts(JsonView entry, const void* dayNames, ZelkStore::TextWriter& writer);

    // A coordinate: a number as it is; a text read as a decimal number from its start; anything else 0.
    static double coordinateFromValue(const std::optional<JsonView>& value);
    // The decimal number at the start of text, "." as decimal point in any process locale: leading ASCII
    // blanks are skipped and reading stops at the first character that cannot continue the number
    // ("12.5abc" is 12.5, "0x1A" is 0, "1e5" is 100000). Absent when the text does not start with one.
    static std::optional<double> decimalNumberAtStart(std::string_view text);

    // Every "<br />" becomes a line break.
    static std::string addressFromText(std::string_view text);
    // Every "~" becomes ", ", then every "|" a line break.
    static std::string holidayOpeningTimesFromText(std::string_view text);
};

}  // namespace zelk
