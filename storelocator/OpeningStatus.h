// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelk {

// "Open now · closes 19:00" or "Closed · opens Mon 08:00" for a store, read from its opening-hours rows
// (the day column and the hours column) and its holiday hours, at the store's own time. Only what it can
// read for certain gives a status: a row it cannot read, a day no row covers, two rows that disagree about
// a day, or hours it cannot read on the day it needs give none, never a wrong one.
//
// Holiday lines give a date ("24/12", "24.12.", "24 Dec"), a range ("24-26 Dec", "24/12-26/12"), a list
// ("24/12 and 31/12") or a movable day by its name (Midsummer Eve: the Friday from 19 to 25 June;
// Norway's 23 June). A line with no date it can place may fall on any day: the status then carries
// "holiday hours may differ" rather than vanishing on every day of the year.
class OpeningStatus {
  public:
    // A moment in the store's own time.
    struct LocalTime {
        int weekday = 0;  // 0 Monday to 6 Sunday
        int minutes = 0;  // since midnight
        int day = 1;      // of the month
        int month = 1;    // 1 January to 12 December
        int year = 2024;
    };
    // Seconds since 1970-01-01 00:00 UTC.
    using Instant = std::int64_t;

    static Instant now();

    // The time zone a store keeps: the tz database's zone of its country (the entry's country code, else
    // the region of the directory's locale code), for the countries that have one zone; absent otherwise.
    static std::optional<std::string> zoneFor(std::optional<std::string_view> countryCode,
                                              std::optional<std::string_view> localeCode);
    // The moment in that zone; absent for a zone the system does not know.
    static std::optional<LocalTime> localTimeIn(Instant instant, const std::string& zone);

    // The status at that moment in the store's own zone (zoneFor); none where the zone is not known.
    static std::optional<std::string> statusAtInstant(Instant instant, std::string_view days,
                                                      std::string_view hours,
                                                      std::optional<std::string_view> holidays,
                                                      std::optional<std::string_view> countryCode,
                                                      std::optional<std::string_view> localeCode);

    // days and hours: the record's openingTimesDays and openingTimes; holidays its holidayOpeningTimes
    // (lines "date, hours"); localeCode chooses the day names the day texts begin with.
    static std::optional<std::string> statusAt(const LocalTime& at, std::string_view days,
                                               std::string_view hours,
                                               std::optional<std::string_view> holidays,
                                               std::optional<std::string_view> localeCode);
};

}  // namespace zelk
