// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelk {

// "Open now · closes 19:00" or "Closed · opens Mon 08:00" for a store, read from its opening-hours rows
// (the day column and the hours column) and its holiday hours. Only what it can read for certain gives a
// status: a row it cannot read, a day no row covers, two rows that disagree about a day, a holiday line
// without a date it can read or hours it cannot read on the day it needs give none, never a wrong one.
class OpeningStatus {
  public:
    // A moment in the user's own time.
    struct LocalTime {
        int weekday = 0;  // 0 Monday to 6 Sunday
        int minutes = 0;  // since midnight
        int day = 1;      // of the month
        int month = 1;    // 1 January to 12 December
    };

    static LocalTime now();

    // days and hours: the record's openingTimesDays and openingTimes; holidays its holidayOpeningTimes
    // (lines "date, hours"); localeCode chooses the day names the day texts begin with.
    static std::optional<std::string> statusAt(const LocalTime& at, std::string_view days,
                                               std::string_view hours,
                                               std::optional<std::string_view> holidays,
                                               std::optional<std::string_view> localeCode);
};

}  // namespace zelk
