#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/JsonValue.h"

namespace zelk {

// Formats a store's "openingHoursMap" (day label -> hours) as two columns of the same rows: the day texts
// and the hours, in weekday order by the locale's two-letter day names.
class OpeningHours {
  public:
    using DayNames = std::array<std::string_view, 7>;  // Monday first

    struct Columns {
        std::string days;   // openingTimesDays
        std::string hours;  // openingTimes
    };

    // The locale's day names, or nullptr for a locale code without a row.
    static const DayNames* dayNamesForLocale(std::string_view localeCode);

    // With a row: for each day name in turn, every key that begins with it (compared in composed form,
    // case-sensitively) gives a row of the whole key and its value; other keys give none. Without a row:
    // every key, in document order. Rows are joined with "\n"; members that are no texts are left out.
    static Columns columnsForOpeningHoursMap(const JsonValue& openingHoursMap,
                                             const std::optional<std::string>& localeCode);
};

}  // namespace zelk
