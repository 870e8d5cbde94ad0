#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/JsonValue.h"

namespace zelk {

// Formats a store's "openingHoursMap" (day label -> hours) as two columns of the same rows: the day texts
// and the hours, in weekday order by the locale's two-letter day names.
class OpeningHours {
  public:
    using DayNames = std::array<std::string_view, 7>;  // Monday first

    struct Row {
        std::string_view day;  // the whole key, as sent
        std::string_view hours;
    };

    // The rows to show, in order. Directories carry a handful of rows per store, so they live inline.
    class Rows {
      public:
        void push_back(Row row);
        std::size_t size() const { return count_; }
        const Row& operator[](std::size_t index) const {
            return index < inline_.size() ? inline_[index] : overflow_[index - inline_.size()];
        }

      private:
        std::array<Row, 12> inline_{};
        std::vector<Row> overflow_;
        std::size_t count_ = 0;
    };

    struct Columns {
        std::string days;   // openingTimesDays
        std::string hours;  // openingTimes
    };

    // The locale's day names, or nullptr for a locale code without a row.
    static const DayNames* dayNamesForLocale(std::string_view localeCode);

    // With day names: for each day name in turn, every key that begins with it (compared in composed form,
    // case-sensitively) gives a row of the whole key and its value; other keys give none. Without: every
    // key, in document order. Members that are no texts give no row.
    static Rows rowsForOpeningHoursMap(JsonView openingHoursMap, const DayNames* names);

    // The rows' days and hours, each column joined with "\n".
    static Columns columnsForOpeningHoursMap(JsonView openingHoursMap,
                                             const std::optional<std::string>& localeCode);
};

}  // namespace zelk
