// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "storelocator/OpeningStatus.h"

namespace zelk {
namespace {

using Status = std::optional<std::string>;

// Wednesday 18 December, a time of day in minutes.
OpeningStatus::LocalTime wednesday(int hour, int minute = 0) {
    // The first field counts weekdays from Monday as 0, so 2 is Wednesday. The second is minutes
    // since midnight: wednesday(7, 30) gives 7 * 60 + 30 = 450. Day, month and year follow, and
    // the weekday has to be kept in step with them by hand.
    return {2, hour * 60 + minute, 18, 12, 2024};
}

// Runs statusAt over one table, so a new rule needs only a new row. The weekly rows are read in
// the directory's language, while the expected texts are in English with 24-hour times.
TEST(OpeningStatus, ReadsTheRowsOfEachLocale) {
    struct Case {
        const char* what;
        // Some cases give no year. Their holidays are plain day and month dates, which match
        // without one.
        OpeningStatus::LocalTime at;
        const char* locale;
        // Days and hours are parallel columns split at line breaks: line n of one belongs to line
        // n of the other. When the counts differ no row can be trusted, and the expected status is
        // none.
        const char* days;
        const char* hours;
        // Null stands for a store without holiday text and is passed on as nullopt, not as an
        // empty text.
        const char* holidays;
        // nullopt means that no status is shown at all, which differs from a status that says
        // closed.
        Status expected;
    };
    // The closing minute no longer counts as open: with 10-19 the store is closed at 19:00, and
    // with 10.00-19.30 it is still open at 19:29. An opening later today is given by time alone,
    // one on another day with its weekday. Hours such as 18-02 belong to the day they start on, so
    // 01:30 on Wednesday is answered from Tuesday's row. At 01:00 on Monday with only Mon-Sat
    // rows, Sunday's hours are unknown and there is no status. 18-08 is not accepted as a night
    // that runs over.
    const Case cases[] = {
        {"open, a range of days", wednesday(12), "sv-SE", "Må-Fr\nLö\nSö", "10-19\n10-16\n11-16", nullptr,
         "Open now \u00b7 closes 19:00"},
        {"before opening today", wednesday(7, 30), "sv-SE", "Må-Fr\nLö\nSö", "10-19\n10-16\n11-16", nullptr,
         "Closed \u00b7 opens 10:00"},
        {"after closing: tomorrow", wednesday(19), "sv-SE", "Må-Fr\nLö\nSö", "10-19\n10-16\n11-16", nullptr,
         "Closed \u00b7 opens Thu 10:00"},
        {"dotted times, English day names", wednesday(9, 59), "en-GB", "Mon-Fri\nSat\nSun",
         "10.00-19.30\n10.00-16.00\nClosed", nullptr, "Closed \u00b7 opens 10:00"},
        {"closes at the half hour", wednesday(19, 29), "en-GB", "Mon-Fri\nSat\nSun",
         "10.00-19.30\n10-16\n11-16", nullptr, "Open now \u00b7 closes 19:30"},
        {"closed on Sunday, Saturday evening",
         {5, 20 * 60, 21, 12},
         "sv-SE",
         "Må-Fr\nLö\nSö",
         "7-20\n9-18\nStängt",
         nullptr,
         "Closed \u00b7 opens Mon 07:00"},
        {"day names written out", wednesday(12), "en-GB", "Monday-Friday\nSaturday\nSunday",
         "9-17\n10-16\nClosed", nullptr, "Open now \u00b7 closes 17:00"},
        {"a day that goes on to name more", wednesday(12), "en-GB", "Mon-Sat\nSunday and holidays",
         "9-17\n10-16", nullptr, std::nullopt},
        {"a range round the week's end",
         {4, 12 * 60, 20, 12, 2024},
         "en-GB",
         "Sun-Thu\nFri-Sat",
         "10-18\n10-14",
         nullptr,
         "Open now \u00b7 closes 14:00"},
        {"split week", wednesday(20), "fi-FI", "Ma-To\nPe\nLa\nSu", "8-20\n8-21\n9-18\n10-17", nullptr,
         "Closed \u00b7 opens Thu 08:00"},
        {"a holiday dated today is closed",
         {0, 12 * 60, 24, 12},
         "en-GB",
         "Mon-Fri\nSat\nSun",
         "7-20\n9-18\n10-17",
         "Christmas Eve 24 Dec, Closed\nChristmas Day 25 Dec, Closed",
         "Closed \u00b7 opens Wed 07:00"},
        {"a holiday dated today has short hours",
         {1, 13 * 60, 31, 12},
         "sv-SE",
         "Må-Fr\nLö\nSö",
         "7-20\n9-18\n10-17",
         "Nyårsafton 31/12, 9-14\nNyårsdagen 1/1, Stängt",
         "Open now \u00b7 closes 14:00"},
        {"a holiday on another day changes nothing", wednesday(12), "fi-FI", "Ma-Pe\nLa\nSu",
         "8-20\n9-18\n10-17", "Jouluaatto 24.12., 8-12", "Open now \u00b7 closes 20:00"},
        // Nothing rather than a guess.
        {"a day no row covers", wednesday(12), "sv-SE", "Lö\nSö", "10-16\n11-16", nullptr, std::nullopt},
        {"hours it cannot read", wednesday(12), "sv-SE", "Må-Fr\nLö", "10-19\nenligt avtal", nullptr,
         std::nullopt},
        {"open past midnight, in the evening", wednesday(23), "en-GB", "Mon-Sun", "18-02", nullptr,
         "Open now \u00b7 closes 02:00"},
        {"open past midnight, after midnight", wednesday(1, 30), "en-GB", "Mon-Sun", "18-02", nullptr,
         "Open now \u00b7 closes 02:00"},
        {"open past midnight, closed by morning", wednesday(9), "en-GB", "Mon-Sun", "18-02", nullptr,
         "Closed \u00b7 opens 18:00"},
        {"after midnight, the day before unknown",
         {0, 60, 16, 12, 2024},
         "en-GB",
         "Mon-Sat",
         "18-02",
         nullptr,
         std::nullopt},
        {"an end that is more likely a slip", wednesday(12), "en-GB", "Mon-Sun", "18-08", nullptr,
         std::nullopt},
        {"two rows disagree", wednesday(12), "sv-SE", "Må-Fr\nOn", "10-19\n12-14", nullptr, std::nullopt},
        {"Midsummer Eve on a day in December", wednesday(12), "sv-SE", "Må-Fr\nLö\nSö", "10-19\n10-16\n11-16",
         "Midsommarafton, Stängt", "Open now \u00b7 closes 19:00"},
        {"a locale without day names", wednesday(12), "de-DE", "Mo-Fr", "10-19", nullptr, std::nullopt},
        {"no rows", wednesday(12), "sv-SE", "", "", nullptr, std::nullopt},
        {"columns of different lengths", wednesday(12), "sv-SE", "Må-Fr\nLö", "10-19", nullptr, std::nullopt},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing row, each
    // named by its description.
    for (const Case& c : cases) {
        // The null check has to come before the conversion, because a string_view must not be
        // built from a null pointer.
        EXPECT_EQ(OpeningStatus::statusAt(
                      c.at, c.days, c.hours,
                      c.holidays ? std::optional<std::string_view>(c.holidays) : std::nullopt, c.locale),
                  c.expected)
            << c.what;
    }
}

}  // namespace
// Every case shares one week and varies the date and the holiday text. A holiday's hours replace
// the weekday's on the days it covers, and the search for the next opening applies them to later
// days too. On Wednesday 25 December with 24-26 December closed, Thursday is skipped and the
// answer is Friday 07:00.
TEST(OpeningStatus, HolidayRangesListsAndTheTrueCalendar) {
    struct Case {
        const char* what;
        // The full date matters here. From Sunday 28 February 2027 the next day must come out as 1
        // March, which is closed, so the answer is Tuesday 07:00. Midsummer Eve has no written
        // date and is placed by weekday, day and month.
        OpeningStatus::LocalTime at;
        // One line holds a name with its dates, a comma, then the hours. The hours can also open a
        // day that the week closes: 27/12-30/12 with 10-16 gives Sunday 10:00 although the Sunday
        // row says closed.
        const char* holidays;
        // A holiday that cannot be placed on a date keeps the normal status and adds a warning to
        // it. One that is placed on today but has unreadable hours removes the status, since the
        // weekly hours may be wrong that day.
        Status expected;
    };
    // The week: weekdays 7-20, Saturday 9-18, closed on Sunday.
    const Case cases[] = {
        {"a range with one month, its middle day",
         {2, 12 * 60, 25, 12, 2024},
         "Jul 24-26 Dec, Stängt",
         "Closed \u00b7 opens Fri 07:00"},
        {"a range of two dates",
         {1, 12 * 60, 24, 12, 2024},
         "Julhelgen 24/12-26/12, Stängt",
         "Closed \u00b7 opens Fri 07:00"},
        {"a range's later days have its hours",
         {5, 17 * 60, 28, 12, 2024},
         "Mellandagar 27/12-30/12, 10-16",
         "Closed \u00b7 opens Sun 10:00"},
        {"dotted range",
         {3, 12 * 60, 26, 12, 2024},
         "Joulu 24.-26.12., Stängt",
         "Closed \u00b7 opens Fri 07:00"},
        {"two dates, the second today",
         {1, 12 * 60, 31, 12, 2024},
         "Aftnar 24/12 and 31/12, Stängt",
         "Closed \u00b7 opens Wed 07:00"},
        {"a range over the year's end",
         {2, 12 * 60, 1, 1, 2025},
         "Helgerna 30/12-2/1, Stängt",
         "Closed \u00b7 opens Fri 07:00"},
        {"28 February 2027 is followed by 1 March",
         {6, 20 * 60, 28, 2, 2027},
         "Stängt 1/3, Stängt",
         "Closed \u00b7 opens Tue 07:00"},
        {"a month's name ends the text",
         {4, 12 * 60, 6, 6, 2025},
         "Nationaldagen 6 Jun, 10-16",
         "Open now \u00b7 closes 16:00"},
        {"an ordinal is no date",
         {3, 12 * 60, 25, 12, 2025},
         "1. juledag 25.12., Stängt",
         "Closed \u00b7 opens Fri 07:00"},
        {"Midsummer Eve, the Friday from 19 to 25 June",
         {4, 12 * 60, 20, 6, 2025},
         "Midsommarafton, Stängt",
         "Closed \u00b7 opens Sat 09:00"},
        {"Midsummer Eve, another Friday in June",
         {4, 12 * 60, 13, 6, 2025},
         "Midsommarafton, Stängt",
         "Open now \u00b7 closes 20:00"},
        {"a day it cannot place",
         {2, 12 * 60, 18, 12, 2024},
         "Påskafton, Stängt",
         "Open now \u00b7 closes 20:00 \u00b7 holiday hours may differ"},
        {"hours it cannot read on its day",
         {1, 12 * 60, 24, 12, 2024},
         "Julafton 24/12, enligt skylt",
         std::nullopt},
    };
    for (const Case& c : cases) {
        // The week and the Swedish locale stay the same for all rows, including those whose
        // holiday text has Finnish or English words, so month names and date forms are not tied to
        // the locale.
        EXPECT_EQ(OpeningStatus::statusAt(c.at, "Må-Fr\nLö\nSö", "7-20\n9-18\nStängt", c.holidays, "sv-SE"),
                  c.expected)
            << c.what;
    }
}

// Checks how an instant becomes local time. The store's country decides the zone, and without one
// the region of the locale does.
TEST(OpeningStatus, TheStoreKeepsTheTimeOfItsOwnCountry) {
    // Wednesday 18 December 2024, 18:30 UTC: 19:30 in Stockholm, 20:30 in Helsinki.
    const OpeningStatus::Instant evening = 1734546600;
    struct Case {
        const char* what;
        const char* country;
        // The locale also decides how the day names are read. They are Swedish in every case, so
        // sv-FI stands for a Finnish clock with Swedish day names.
        const char* locale;
        Status expected;
    };
    // The stores close at 20:00, between the two local times of this instant. Stockholm at 19:30
    // is therefore still open, and Helsinki at 20:30 is closed until Thursday 08:00. A country
    // with several zones has no single local time, so no status is given.
    const Case cases[] = {
        {"a Finnish store in a Swedish directory", "FI", "sv-SE", "Closed \u00b7 opens Thu 08:00"},
        {"no country: the directory's", nullptr, "sv-SE", "Open now \u00b7 closes 20:00"},
        {"the directory's region", nullptr, "sv-FI", "Closed \u00b7 opens Thu 08:00"},
        {"a country of several zones", "US", "sv-SE", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OpeningStatus::statusAtInstant(
                      evening, "Må-Fr\nLö\nSö", "8-20\n9-18\n10-17", std::nullopt,
                      c.country ? std::optional<std::string_view>(c.country) : std::nullopt, c.locale),
                  c.expected)
            << c.what;
    }
}

}  // namespace zelk
