// SPDX-License-Identifier: GPL-3.0-or-later
#include "storelocator/OpeningHours.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace zelk {

namespace {

struct LocaleRow {
    std::string_view localeCode;
    OpeningHours::DayNames names;
};

// å, ö and ø are the precomposed U+00E5, U+00F6 and U+00F8.
constexpr std::array<LocaleRow, 5> kDayNames{{
    {"sv-SE", {"M\u00e5", "Ti", "On", "To", "Fr", "L\u00f6", "S\u00f6"}},
    {"sv-FI", {"M\u00e5", "Ti", "On", "To", "Fr", "L\u00f6", "S\u00f6"}},
    {"fi-FI", {"Ma", "Ti", "Ke", "To", "Pe", "La", "Su"}},
    {"nb-NO", {"Ma", "Ti", "On", "To", "Fr", "L\u00f8", "S\u00f8"}},
    {"en-GB", {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"}},
}};

constexpr int kNoDay = -1;

// Every code point below U+0300 (UTF-8 lead bytes below 0xCC) is its own composed form and composes with
// nothing before it, so such a text is already NFC and GLib need not copy it.
bool isTriviallyComposed(std::string_view text) {
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0xCC; });
}

bool beginsWith(std::string_view key, std::string_view name) {
    // Day names are two or three bytes: a loop beats a call to memcmp.
    if (key.size() < name.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (key[i] != name[i]) {
            return false;
        }
    }
    return true;
}

int dayOf(std::string_view key, const OpeningHours::DayNames& names) {
    for (std::size_t day = 0; day < names.size(); ++day) {
        if (beginsWith(key, names[day])) {
            return static_cast<int>(day);
        }
    }
    return kNoDay;
}

// The day whose name the key begins with, compared in composed form. A key begins with at most one name
// of a row, so each key belongs to one day or none.
int composedDayOf(std::string_view key, const OpeningHours::DayNames& names) {
    if (isTriviallyComposed(key)) {
        return dayOf(key, names);
    }
    std::unique_ptr<gchar, decltype(&g_free)> normal(
        g_utf8_normalize(key.data(), static_cast<gssize>(key.size()), G_NORMALIZE_NFC), &g_free);
    // Not valid UTF-8: compare the bytes as they are.
    return dayOf(normal ? std::string_view(normal.get()) : key, names);
}

}  // namespace

void OpeningHours::Rows::add(Row row, std::uint8_t day) {
    if (count_ >= kInline) {
        more_.emplace_back();
    }
    if (count_ > 0 && at(count_ - 1).order > day) {
        inOrder_ = false;
    }
    at(count_++) = Stored{row.day.data(), row.hours.data(), static_cast<std::uint32_t>(row.day.size()),
                          static_cast<std::uint32_t>(row.hours.size()), day};
}

void OpeningHours::Rows::arrangeByDay() {
    if (inOrder_) {
        return;
    }
    std::array<std::size_t, 8> start{};  // where each day's rows begin
    for (std::size_t i = 0; i < count_; ++i) {
        ++start[at(i).order + 1];
    }
    for (std::size_t day = 1; day < start.size(); ++day) {
        start[day] += start[day - 1];
    }
    std::vector<Stored> arranged(count_);
    for (std::size_t i = 0; i < count_; ++i) {
        arranged[start[at(i).order]++] = at(i);
    }
    for (std::size_t i = 0; i < count_; ++i) {
        at(i) = arranged[i];
    }
    inOrder_ = true;
}

const OpeningHours::DayNames* OpeningHours::dayNamesForLocale(std::string_view localeCode) {
    for (const LocaleRow& row : kDayNames) {
        if (row.localeCode == localeCode) {
            return &row.names;
        }
    }
    return nullptr;
}

OpeningHours::Rows OpeningHours::rowsForOpeningHoursMap(JsonView openingHoursMap, const DayNames* names) {
    Rows rows;
    for (JsonView::Member member : openingHoursMap.members()) {
        auto hours = member.value.asStringView();
        if (!hours) {
            continue;
        }
        if (names == nullptr) {
            rows.add(Row{member.name, *hours}, 0);  // one "day": document order
            continue;
        }
        const int day = composedDayOf(member.name, *names);
        if (day != kNoDay) {
            rows.add(Row{member.name, *hours}, static_cast<std::uint8_t>(day));
        }
    }
    rows.arrangeByDay();
    return rows;
}

OpeningHours::Columns OpeningHours::columnsForOpeningHoursMap(JsonView openingHoursMap,
                                                              const std::optional<std::string>& localeCode) {
    const Rows rows =
        rowsForOpeningHoursMap(openingHoursMap, localeCode ? dayNamesForLocale(*localeCode) : nullptr);
    Columns columns;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            columns.days += '\n';
            columns.hours += '\n';
        }
        columns.days += rows[i].day;
        columns.hours += rows[i].hours;
    }
    return columns;
}

}  // namespace zelk
