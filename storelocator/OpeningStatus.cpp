// SPDX-License-Identifier: GPL-3.0-or-later
#include "storelocator/OpeningStatus.h"

#include <glib.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <vector>

#include "storelocator/OpeningHours.h"

namespace zelk {

namespace {

constexpr const char* kWeekdayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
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
    // Hours past midnight are not read: the day they end on would be another.
    if (!opens || !closes || *closes <= *opens) {
        return std::nullopt;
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
        // A single day is the day name and at most a few more letters ("Sat", "Lör").
        if (!day || trimmed(text).size() > names[static_cast<std::size_t>(*day)].size() + 4) {
            return std::nullopt;
        }
        return std::vector<int>{*day};
    }
    const auto first = dayOf(text.substr(0, dash), names);
    const auto last = dayOf(text.substr(dash + 1), names);
    if (!first || !last || *last < *first) {
        return std::nullopt;
    }
    std::vector<int> days;
    for (int day = *first; day <= *last; ++day) {
        days.push_back(day);
    }
    return days;
}

// "24/12", "24.12.", "24 Dec" anywhere in a holiday's date text: day and month.
std::optional<std::pair<int, int>> dateOf(std::string_view text) {
    const std::string lower = folded(text);
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(lower[i])) ||
            (i > 0 && std::isdigit(static_cast<unsigned char>(lower[i - 1])))) {
            continue;
        }
        int day = 0;
        std::size_t at = i;
        while (at < lower.size() && std::isdigit(static_cast<unsigned char>(lower[at])) && at - i < 2) {
            day = day * 10 + (lower[at++] - '0');
        }
        if (at < lower.size() && std::isdigit(static_cast<unsigned char>(lower[at]))) {
            continue;
        }
        int month = 0;
        if (at + 1 < lower.size() && (lower[at] == '/' || lower[at] == '.') &&
            std::isdigit(static_cast<unsigned char>(lower[at + 1]))) {
            std::size_t m = at + 1;
            while (m < lower.size() && std::isdigit(static_cast<unsigned char>(lower[m])) && m - at - 1 < 2) {
                month = month * 10 + (lower[m++] - '0');
            }
        } else if (at + 1 < lower.size() && lower[at] == ' ') {
            for (int k = 0; k < 12; ++k) {
                if (lower.compare(at + 1, 3, kMonthNames[k]) == 0) {
                    month = k + 1;
                }
            }
        }
        if (day >= 1 && day <= 31 && month >= 1 && month <= 12) {
            return std::pair{day, month};
        }
    }
    return std::nullopt;
}

std::string clock(int minutes) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60, minutes % 60);
    return text;
}

// The calendar day that lies so many days after the given one (month lengths of a leap year do no harm:
// a holiday on 29 February is then only ever matched on that date).
std::pair<int, int> dayAfter(int day, int month, int days) {
    static constexpr int kLengths[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int i = 0; i < days; ++i) {
        if (++day > kLengths[month - 1]) {
            day = 1;
            month = month % 12 + 1;
        }
    }
    return {day, month};
}

}  // namespace

OpeningStatus::LocalTime OpeningStatus::now() {
    g_autoptr(GDateTime) here = g_date_time_new_now_local();
    return LocalTime{g_date_time_get_day_of_week(here) - 1,
                     g_date_time_get_hour(here) * 60 + g_date_time_get_minute(here),
                     g_date_time_get_day_of_month(here), g_date_time_get_month(here)};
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
    if (holidays && !holidays->empty()) {
        for (std::string_view line : lines(*holidays)) {
            const std::size_t comma = line.rfind(", ");
            const auto date = comma != std::string_view::npos ? dateOf(line.substr(0, comma)) : std::nullopt;
            if (!date) {
                // A holiday on a day it cannot tell might be today.
                return std::nullopt;
            }
            const auto open = hoursOf(line.substr(comma + 2));
            if (!open) {
                return std::nullopt;
            }
            dated.push_back(Holiday{date->first, date->second, *open});
        }
    }
    auto hoursOn = [&](int offset) -> std::optional<Hours> {
        const auto [day, month] = dayAfter(at.day, at.month, offset);
        for (const Holiday& holiday : dated) {
            if (holiday.day == day && holiday.month == month) {
                return holiday.hours;
            }
        }
        return week[static_cast<std::size_t>((at.weekday + offset) % 7)];
    };

    const auto today = hoursOn(0);
    if (!today) {
        return std::nullopt;
    }
    if (!today->closed && today->opens <= at.minutes && at.minutes < today->closes) {
        return "Open now \u00b7 closes " + clock(today->closes);
    }
    if (!today->closed && at.minutes < today->opens) {
        return "Closed \u00b7 opens " + clock(today->opens);
    }
    for (int offset = 1; offset <= 7; ++offset) {
        const auto later = hoursOn(offset);
        if (!later) {
            return std::nullopt;
        }
        if (!later->closed) {
            return std::string("Closed \u00b7 opens ") + kWeekdayNames[(at.weekday + offset) % 7] + " " +
                   clock(later->opens);
        }
    }
    return std::nullopt;
}

}  // namespace zelk
