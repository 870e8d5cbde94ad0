// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "storelocator/OpeningStatus.h"

namespace zelk {
namespace {

using Status = std::optional<std::string>;

// Wednesday 18 December, a time of day in minutes.
OpeningStatus::LocalTime wednesday(int hour, int minute = 0) {
    return {2, hour * 60 + minute, 18, 12};
}

TEST(OpeningStatus, ReadsTheRowsOfEachLocale) {
    struct Case {
        const char* what;
        OpeningStatus::LocalTime at;
        const char* locale;
        const char* days;
        const char* hours;
        const char* holidays;
        Status expected;
    };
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
        {"hours past midnight", wednesday(12), "en-GB", "Mon-Sun", "18-02", nullptr, std::nullopt},
        {"two rows disagree", wednesday(12), "sv-SE", "Må-Fr\nOn", "10-19\n12-14", nullptr, std::nullopt},
        {"a holiday without a date", wednesday(12), "sv-SE", "Må-Fr\nLö\nSö", "10-19\n10-16\n11-16",
         "Midsommarafton, Stängt", std::nullopt},
        {"a locale without day names", wednesday(12), "de-DE", "Mo-Fr", "10-19", nullptr, std::nullopt},
        {"no rows", wednesday(12), "sv-SE", "", "", nullptr, std::nullopt},
        {"columns of different lengths", wednesday(12), "sv-SE", "Må-Fr\nLö", "10-19", nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OpeningStatus::statusAt(
                      c.at, c.days, c.hours,
                      c.holidays ? std::optional<std::string_view>(c.holidays) : std::nullopt, c.locale),
                  c.expected)
            << c.what;
    }
}

}  // namespace
}  // namespace zelk
