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

int dayOf(std::string_view key, const OpeningHours::DayNames& names) {
    for (std::size_t day = 0; day < names.size(); ++day) {
        if (key.starts_with(names[day])) {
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

void OpeningHours::Rows::push_back(Row row) {
    if (count_ < inline_.size()) {
        inline_[count_] = row;
    } else {
        overflow_.push_back(row);
    }
    ++count_;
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
    if (names == nullptr) {
        for (JsonView::Member member : openingHoursMap.members()) {
            if (auto hours = member.value.asStringView()) {
                rows.push_back(Row{member.name, *hours});
            }
        }
        return rows;
    }
    // Each key is compared once; the rows then go out day by day, in document order within a day.
    struct DayRow {
        Row row;
        int day;
    };
    std::array<DayRow, 16> inlineRows;
    std::vector<DayRow> moreRows;
    std::size_t count = 0;
    std::uint8_t days = 0;  // one bit per day that has a row
    for (JsonView::Member member : openingHoursMap.members()) {
        auto hours = member.value.asStringView();
        if (!hours) {
            continue;
        }
        const int day = composedDayOf(member.name, *names);
        if (day == kNoDay) {
            continue;
        }
        const DayRow dayRow{Row{member.name, *hours}, day};
        if (count < inlineRows.size()) {
            inlineRows[count] = dayRow;
        } else {
            moreRows.push_back(dayRow);
        }
        ++count;
        days |= static_cast<std::uint8_t>(1u << day);
    }
    for (int day = 0; day < static_cast<int>(names->size()); ++day) {
        if ((days & (1u << day)) == 0) {
            continue;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const DayRow& candidate = i < inlineRows.size() ? inlineRows[i] : moreRows[i - inlineRows.size()];
            if (candidate.day == day) {
                rows.push_back(candidate.row);
            }
        }
    }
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
