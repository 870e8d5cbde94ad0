// SPDX-License-Identifier: GPL-3.0-or-later
#include "storelocator/OpeningStatus.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/Translation.h"
#include "storelocator/OpeningHours.h"

namespace zelk {

namespace {

// The day a store opens next, where the directory's locale has no day names of its own.
constexpr const char* kWeekdayNames[] = {NC_("weekday", "Mon"), NC_("weekday", "Tue"), NC_("weekday", "Wed"),
                                         NC_("weekday", "Thu"), NC_("weekday", "Fri"), NC_("weekday", "Sat"),
                                         NC_("weekday", "Sun")};
// Countries of one time zone, by their ISO 3166 code.
constexpr std::pair<const char*, const char*> kCountryZones[] = {
    {"SE", "Europe/Stockholm"}, {"FI", "Europe/Helsinki"},    {"NO", "Europe/Oslo"},
    {"GB", "Europe/London"},    {"DK", "Europe/Copenhagen"},  {"DE", "Europe/Berlin"},
    {"EE", "Europe/Tallinn"},   {"IS", "Atlantic/Reykjavik"}, {"PL", "Europe/Warsaw"},
    {"NL", "Europe/Amsterdam"}, {"AT", "Europe/Vienna"},      {"CH", "Europe/Zurich"}};
// Movable days named without a date (folded): Midsummer Eve, which Norway keeps on 23 June.
constexpr const char* kMidsummerEveNames[] = {"midsommarafton", "juhannusaatto", "midsummer eve", "midsommar",
                                              "juhannus"};
constexpr const char* kSaintJohnsEveNames[] = {"midtsommeraften", "sankthansaften", "sankthans"};
constexpr const char* kMonthNames[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};
// The word for a day the store is closed, in the languages of the shop.
constexpr const char* kClosedWords[] = {"closed", "stängt", "suljettu", "stengt", "lukket"};

// A day's hours: closed, or open from one minute of the day to another.
struct Hours {
    bool closed = true;
    int opens = 0;
    int closes = 0;
    bool operator==(const Hours&) const = default;
};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (true) {
        const std::size_t end = text.find('\n');
        out.push_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            return out;
        }
        text.remove_prefix(end + 1);
    }
}

std::string folded(std::string_view text) {
    g_autofree char* down = g_utf8_casefold(text.data(), static_cast<gssize>(text.size()));
    return down != nullptr ? down : "";
}

// "10", "10.00", "10:30": minutes since midnight; 24 (and 24:00) allowed as the end of a day.
std::optional<int> timeOfDay(std::string_view text) {
    text = trimmed(text);
    int hour = 0, minute = 0;
    std::size_t at = 0;
    auto digits = [&](int& value) {
        const std::size_t start = at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - start < 2) {
            value = value * 10 + (text[at] - '0');
            ++at;
        }
        return at > start;
    };
    if (!digits(hour)) {
        return std::nullopt;
    }
    if (at < text.size() && (text[at] == '.' || text[at] == ':')) {
        ++at;
        const std::size_t start = at;
        if (!digits(minute) || at - start != 2) {
            return std::nullopt;
        }
    }
    if (at != text.size() || hour > 24 || minute > 59 || (hour == 24 && minute != 0)) {
        return std::nullopt;
    }
    return hour * 60 + minute;
}

// "10-19", "10.00-19.00", "9:30 – 18", or a word for closed.
std::optional<Hours> hoursOf(std::string_view text) {
    text = trimmed(text);
    const std::string word = folded(text);
    for (const char* closed : kClosedWords) {
        if (word == closed) {
            return Hours{};
        }
    }
    std::size_t dash = text.find('-');
    std::size_t dashLength = 1;
    if (dash == std::string_view::npos) {
        dash = text.find("\u2013");  // an en dash
        dashLength = 3;
    }
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    const auto opens = timeOfDay(text.substr(0, dash));
    const auto closes = timeOfDay(text.substr(dash + dashLength));
    if (!opens || !closes || *closes == *opens) {
        return std::nullopt;
    }
    // "10-02": open past midnight, until that time of the next day (an end before 06:00 only; later ends
    // before the start are more likely a slip than a night of 20 hours).
    if (*closes < *opens) {
        if (*closes > 6 * 60) {
            return std::nullopt;
        }
        return Hours{false, *opens, *closes + 24 * 60};
    }
    return Hours{false, *opens, *closes};
}

// The weekday a day text begins with.
std::optional<int> dayOf(std::string_view text, const OpeningHours::DayNames& names) {
    text = trimmed(text);
    for (int day = 0; day < 7; ++day) {
        if (text.starts_with(names[static_cast<std::size_t>(day)])) {
            return day;
        }
    }
    return std::nullopt;
}

// "Må-Fr", "Mon-Fri", "Lö": the days a row covers; absent when the text is no day or range of days.
std::optional<std::vector<int>> daysOf(std::string_view text, const OpeningHours::DayNames& names) {
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        const auto day = dayOf(text, names);
        // A single day is the day name and more letters only ("Sat", "Lör", "Saturday", "Lördag."), not
        // a text that goes on to name something else ("Sunday and holidays").
        if (!day) {
            return std::nullopt;
        }
        std::string_view rest = trimmed(text).substr(names[static_cast<std::size_t>(*day)].size());
        if (!rest.empty() && rest.back() == '.') {
            rest.remove_suffix(1);
        }
        if (rest.size() > 24 || !g_utf8_validate(rest.data(), static_cast<gssize>(rest.size()), nullptr)) {
            return std::nullopt;
        }
        for (const char* at = rest.data(); at < rest.data() + rest.size(); at = g_utf8_next_char(at)) {
            if (!g_unichar_isalpha(g_utf8_get_char(at))) {
                return std::nullopt;
            }
        }
        return std::vector<int>{*day};
    }
    const auto first = dayOf(text.substr(0, dash), names);
    const auto last = dayOf(text.substr(dash + 1), names);
    if (!first || !last) {
        return std::nullopt;
    }
    // "Sun-Thu" goes round the week's end.
    std::vector<int> days;
    for (int day = *first;; day = (day + 1) % 7) {
        days.push_back(day);
        if (day == *last) {
            return days;
        }
    }
}

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Reads up to two digits at at; 0 when there are none.
int twoDigits(const std::string& text, std::size_t& at) {
    int value = 0;
    const std::size_t start = at;
    while (at < text.size() && isDigit(text[at]) && at - start < 2) {
        value = value * 10 + (text[at++] - '0');
    }
    return value;
}

// The days a holiday's date text names, as (day, month): a date ("24/12", "24.12.", "24 Dec"), ranges of
// them ("24-26 Dec", "24.-26.12.", "27/12-30/12") and lists ("24/12 and 31/12"); a number that is no date
// ("1. juledag") is passed over. Empty for a text without a date.
std::vector<std::pair<int, int>> datesOf(std::string_view text) {
    const std::string lower = folded(text);
    struct Item {
        int day = 0;
        int month = 0;  // 0: a day whose month the range's end gives
        bool endsRange = false;
        std::size_t end = 0;
    };
    std::vector<Item> items;
    bool dash = false;
    for (std::size_t i = 0; i < lower.size();) {
        if (lower[i] == '-' || lower.compare(i, 3, "\u2013") == 0) {
            // A dash right after a date (blanks between) opens a range.
            dash = !items.empty() && lower.find_first_not_of(' ', items.back().end) == i;
            i += lower[i] == '-' ? 1 : 3;
            continue;
        }
        if (!isDigit(lower[i]) || (i > 0 && isDigit(lower[i - 1]))) {
            if (lower[i] != ' ') {
                dash = false;
            }
            ++i;
            continue;
        }
        std::size_t at = i;
        Item item;
        item.day = twoDigits(lower, at);
        if (at < lower.size() && isDigit(lower[at])) {
            // A longer number (a year, a postcode): no day.
            while (at < lower.size() && isDigit(lower[at])) {
                ++at;
            }
            i = at;
            dash = false;
            continue;
        }
        if (at + 1 < lower.size() && (lower[at] == '/' || lower[at] == '.') && isDigit(lower[at + 1])) {
            ++at;
            item.month = twoDigits(lower, at);
            if (at + 1 < lower.size() && (lower[at] == '/' || lower[at] == '.') && isDigit(lower[at + 1])) {
                while (++at < lower.size() && isDigit(lower[at])) {
                }
            }
        } else if (at + 1 < lower.size() && lower[at] == ' ') {
            for (int k = 0; k < 12; ++k) {
                if (lower.compare(at + 1, 3, kMonthNames[k]) == 0) {
                    item.month = k + 1;
                    at += 4;
                    while (at < lower.size() && g_ascii_isalpha(lower[at])) {
                        ++at;
                    }
                    break;
                }
            }
        }
        if (at < lower.size() && lower[at] == '.') {
            ++at;
        }
        item.endsRange = dash;
        item.end = at;
        dash = false;
        items.push_back(item);
        i = at;
    }

    std::vector<std::pair<int, int>> dates;
    for (std::size_t k = 0; k < items.size(); ++k) {
        Item& item = items[k];
        // "24-26 Dec": the range's start takes its end's month.
        if (item.month == 0 && k + 1 < items.size() && items[k + 1].endsRange && items[k + 1].month != 0) {
            item.month = items[k + 1].month;
        }
        if (item.month < 1 || item.month > 12 || item.day < 1 ||
            !g_date_valid_dmy(static_cast<GDateDay>(item.day), static_cast<GDateMonth>(item.month), 2024)) {
            continue;
        }
        if (item.endsRange && k > 0 && !dates.empty() && items[k - 1].month != 0) {
            // Every day from the start (already in the list) to this one, over the year's end if need be.
            const auto [firstDay, firstMonth] = dates.back();
            GDate* date = g_date_new_dmy(static_cast<GDateDay>(firstDay), static_cast<GDateMonth>(firstMonth),
                                         static_cast<GDateYear>(2024));
            for (int step = 0; step < 62; ++step) {
                g_date_add_days(date, 1);
                const int day = g_date_get_day(date);
                const int month = g_date_get_month(date);
                dates.emplace_back(day, month);
                if (day == item.day && month == item.month) {
                    break;
                }
            }
            g_date_free(date);
            continue;
        }
        dates.emplace_back(item.day, item.month);
    }
    return dates;
}

// The movable day a holiday line without a date names, in the given year; absent for one it cannot place.
std::optional<std::pair<int, int>> movableDayOf(std::string_view text, int year) {
    const std::string lower = folded(text);
    for (const char* name : kSaintJohnsEveNames) {
        if (lower.find(name) != std::string::npos) {
            return std::pair{23, 6};
        }
    }
    for (const char* name : kMidsummerEveNames) {
        if (lower.find(name) != std::string::npos) {
            // The Friday from 19 to 25 June.
            for (int day = 19; day <= 25; ++day) {
                GDate* date =
                    g_date_new_dmy(static_cast<GDateDay>(day), G_DATE_JUNE, static_cast<GDateYear>(year));
                const bool friday = g_date_get_weekday(date) == G_DATE_FRIDAY;
                g_date_free(date);
                if (friday) {
                    return std::pair{day, 6};
                }
            }
        }
    }
    return std::nullopt;
}

std::string clock(int minutes) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60, minutes % 60);
    return text;
}

}  // namespace

OpeningStatus::Instant OpeningStatus::now() {
    return g_get_real_time() / G_USEC_PER_SEC;
}

std::optional<std::string> OpeningStatus::zoneFor(std::optional<std::string_view> countryCode,
                                                  std::optional<std::string_view> localeCode) {
    std::string country(countryCode.value_or(""));
    if (country.empty() && localeCode) {
        // "sv-FI": the region after the hyphen.
        const std::size_t hyphen = localeCode->find('-');
        if (hyphen != std::string_view::npos) {
            country = std::string(localeCode->substr(hyphen + 1));
        }
    }
    for (char& c : country) {
        c = g_ascii_toupper(c);
    }
    for (const auto& [code, zone] : kCountryZones) {
        if (country == code) {
            return std::string(zone);
        }
    }
    return std::nullopt;
}

std::optional<OpeningStatus::LocalTime> OpeningStatus::localTimeIn(Instant instant, const std::string& zone) {
    // Each zone is read from the tz database once: a list of stores asks for the same few again and again.
    static std::map<std::string, GTimeZone*, std::less<>> zones;
    auto known = zones.find(zone);
    if (known == zones.end()) {
        known = zones.emplace(zone, g_time_zone_new_identifier(zone.c_str())).first;
    }
    GTimeZone* timeZone = known->second;
    if (timeZone == nullptr) {
        return std::nullopt;
    }
    GDateTime* utc = g_date_time_new_from_unix_utc(instant);
    GDateTime* there = utc != nullptr ? g_date_time_to_timezone(utc, timeZone) : nullptr;
    std::optional<LocalTime> local;
    if (there != nullptr) {
        local = LocalTime{g_date_time_get_day_of_week(there) - 1,
                          g_date_time_get_hour(there) * 60 + g_date_time_get_minute(there),
                          g_date_time_get_day_of_month(there), g_date_time_get_month(there),
                          g_date_time_get_year(there)};
        g_date_time_unref(there);
    }
    if (utc != nullptr) {
        g_date_time_unref(utc);
    }
    return local;
}

std::optional<std::string> OpeningStatus::statusAtInstant(Instant instant, std::string_view days,
                                                          std::string_view hours,
                                                          std::optional<std::string_view> holidays,
                                                          std::optional<std::string_view> countryCode,
                                                          std::optional<std::string_view> localeCode) {
    const std::optional<std::string> zone = zoneFor(countryCode, localeCode);
    const std::optional<LocalTime> local = zone ? localTimeIn(instant, *zone) : std::nullopt;
    if (!local) {
        return std::nullopt;
    }
    return statusAt(*local, days, hours, holidays, localeCode);
}

std::optional<std::string> OpeningStatus::statusAt(const LocalTime& at, std::string_view days,
                                                   std::string_view hours,
                                                   std::optional<std::string_view> holidays,
                                                   std::optional<std::string_view> localeCode) {
    const OpeningHours::DayNames* names = localeCode ? OpeningHours::dayNamesForLocale(*localeCode) : nullptr;
    if (names == nullptr || days.empty()) {
        return std::nullopt;
    }
    const std::vector<std::string_view> dayRows = lines(days);
    const std::vector<std::string_view> hourRows = lines(hours);
    if (dayRows.size() != hourRows.size()) {
        return std::nullopt;
    }
    std::array<std::optional<Hours>, 7> week;
    for (std::size_t row = 0; row < dayRows.size(); ++row) {
        const auto covered = daysOf(dayRows[row], *names);
        const auto open = hoursOf(hourRows[row]);
        if (!covered || !open) {
            return std::nullopt;
        }
        for (int day : *covered) {
            auto& known = week[static_cast<std::size_t>(day)];
            if (known && *known != *open) {
                return std::nullopt;
            }
            known = open;
        }
    }

    struct Holiday {
        int day, month;
        Hours hours;
    };
    std::vector<Holiday> dated;
    // A line on a day it cannot place: any day may have other hours than the week's.
    bool unplaced = false;
    if (holidays && !holidays->empty()) {
        for (std::string_view line : lines(*holidays)) {
            const std::size_t comma = line.rfind(", ");
            if (comma == std::string_view::npos) {
                unplaced = true;
                continue;
            }
            const std::string_view when = line.substr(0, comma);
            std::vector<std::pair<int, int>> dates = datesOf(when);
            if (dates.empty()) {
                // Movable days of this year and the next, for a look-ahead over the year's end.
                for (int year : {at.year, at.year + 1}) {
                    if (auto movable = movableDayOf(when, year)) {
                        dates.push_back(*movable);
                    }
                }
            }
            const auto open = hoursOf(line.substr(comma + 2));
            if (dates.empty() || !open) {
                // Hours it cannot read on a day it knows leave that day unknown.
                if (!dates.empty()) {
                    for (const auto& [day, month] : dates) {
                        dated.push_back(Holiday{day, month, Hours{}});
                        dated.back().hours.opens = -1;
                    }
                } else {
                    unplaced = true;
                }
                continue;
            }
            for (const auto& [day, month] : dates) {
                dated.push_back(Holiday{day, month, *open});
            }
        }
    }
    GDate* start = g_date_valid_dmy(static_cast<GDateDay>(at.day), static_cast<GDateMonth>(at.month),
                                    static_cast<GDateYear>(at.year))
                       ? g_date_new_dmy(static_cast<GDateDay>(at.day), static_cast<GDateMonth>(at.month),
                                        static_cast<GDateYear>(at.year))
                       : nullptr;
    if (start == nullptr) {
        return std::nullopt;
    }
    auto hoursOn = [&](int offset) -> std::optional<Hours> {
        GDate date = *start;
        if (offset >= 0) {
            g_date_add_days(&date, static_cast<guint>(offset));
        } else {
            g_date_subtract_days(&date, static_cast<guint>(-offset));
        }
        const int day = g_date_get_day(&date);
        const int month = g_date_get_month(&date);
        for (const Holiday& holiday : dated) {
            if (holiday.day == day && holiday.month == month) {
                if (holiday.hours.opens < 0) {
                    return std::nullopt;
                }
                return holiday.hours;
            }
        }
        return week[static_cast<std::size_t>(((at.weekday + offset) % 7 + 7) % 7)];
    };
    const bool pastMidnight = std::any_of(week.begin(), week.end(),
                                          [](const std::optional<Hours>& hours) {
                                              return hours && !hours->closed && hours->closes > 24 * 60;
                                          }) ||
                              std::any_of(dated.begin(), dated.end(), [](const Holiday& holiday) {
                                  return !holiday.hours.closed && holiday.hours.closes > 24 * 60;
                              });
    // In the language of the status's own words (the settings give no weekday labels).
    auto dayName = [](int weekday) -> std::string {
        return g_dpgettext2(GETTEXT_PACKAGE, "weekday", kWeekdayNames[weekday]);
    };
    const std::optional<std::string> status = [&]() -> std::optional<std::string> {
        // Early in the day the store may still be open from the day before.
        if (pastMidnight) {
            const auto yesterday = hoursOn(-1);
            if (!yesterday) {
                return std::nullopt;
            }
            if (!yesterday->closed && at.minutes < yesterday->closes - 24 * 60) {
                g_autofree char* text =
                    g_strdup_printf(_("Open now · closes %s"), clock(yesterday->closes - 24 * 60).c_str());
                return std::string(text);
            }
        }
        const auto today = hoursOn(0);
        if (!today) {
            return std::nullopt;
        }
        if (!today->closed && today->opens <= at.minutes && at.minutes < today->closes) {
            g_autofree char* text =
                g_strdup_printf(_("Open now · closes %s"), clock(today->closes % (24 * 60)).c_str());
            return std::string(text);
        }
        if (!today->closed && at.minutes < today->opens) {
            g_autofree char* text = g_strdup_printf(_("Closed · opens %s"), clock(today->opens).c_str());
            return std::string(text);
        }
        for (int offset = 1; offset <= 7; ++offset) {
            const auto later = hoursOn(offset);
            if (!later) {
                return std::nullopt;
            }
            if (!later->closed) {
                const std::string when = dayName((at.weekday + offset) % 7) + " " + clock(later->opens);
                g_autofree char* text = g_strdup_printf(_("Closed · opens %s"), when.c_str());
                return std::string(text);
            }
        }
        return std::nullopt;
    }();
    g_date_free(start);
    if (status && unplaced) {
        g_autofree char* text = g_strdup_printf(_("%s · holiday hours may differ"), status->c_str());
        return std::string(text);
    }
    return status;
}

}  // namespace zelk
