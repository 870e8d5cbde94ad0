// SPDX-License-Identifier: GPL-3.0-or-later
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

    // The rows to show, in order. A store has a handful of rows, so they live inline, uninitialised
    // until written: a directory makes thousands of these.
    class Rows {
      public:
        Rows() {}
        std::size_t size() const { return count_; }
        Row operator[](std::size_t index) const {
            const Stored& row = index < kInline ? inline_[index] : more_[index - kInline];
            return Row{std::string_view(row.day, row.dayLength),
                       std::string_view(row.hours, row.hoursLength)};
        }
        // Adds a row of a day (0 to 6); arrangeByDay() then puts the rows day by day, in the order they
        // were added within a day.
        void add(Row row, std::uint8_t day);
        // One stable pass into the seven day buckets: linear in the number of rows, whatever their order.
        void arrangeByDay();

      private:
        struct Stored {
            const char* day;
            const char* hours;
            std::uint32_t dayLength;
            std::uint32_t hoursLength;
            std::uint8_t order;
        };
        static constexpr std::size_t kInline = 8;
        Stored& at(std::size_t index) { return index < kInline ? inline_[index] : more_[index - kInline]; }
        Stored inline_[kInline];
        std::vector<Stored> more_;
        std::size_t count_ = 0;
        bool inOrder_ = true;  // no row was added after one of a later day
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
