#include "storelocator/OpeningHours.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <vector>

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

struct Row {
    std::string_view day;
    std::string_view hours;
    std::string composedDay;  // the key in NFC when that differs from the key as sent, else empty
    std::string_view comparedDay() const { return composedDay.empty() ? day : std::string_view(composedDay); }
};

// Every code point below U+0300 (UTF-8 lead bytes below 0xCC) is its own composed form and composes with
// nothing before it, so such a text is already NFC and GLib need not copy it.
bool isTriviallyComposed(std::string_view text) {
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0xCC; });
}

std::string composed(std::string_view text) {
    std::unique_ptr<gchar, decltype(&g_free)> normal(
        g_utf8_normalize(text.data(), static_cast<gssize>(text.size()), G_NORMALIZE_NFC), &g_free);
    // Not valid UTF-8: compare the bytes as they are.
    return normal ? std::string(normal.get()) : std::string(text);
}

OpeningHours::Columns join(const std::vector<const Row*>& rows) {
    OpeningHours::Columns columns;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            columns.days += '\n';
            columns.hours += '\n';
        }
        columns.days += rows[i]->day;
        columns.hours += rows[i]->hours;
    }
    return columns;
}

}  // namespace

const OpeningHours::DayNames* OpeningHours::dayNamesForLocale(std::string_view localeCode) {
    for (const LocaleRow& row : kDayNames) {
        if (row.localeCode == localeCode) {
            return &row.names;
        }
    }
    return nullptr;
}

OpeningHours::Columns OpeningHours::columnsForOpeningHoursMap(const JsonValue& openingHoursMap,
                                                              const std::optional<std::string>& localeCode) {
    const DayNames* names = localeCode ? dayNamesForLocale(*localeCode) : nullptr;
    std::vector<Row> rows;
    rows.reserve(openingHoursMap.size());
    for (JsonValue::Member member : openingHoursMap.members()) {
        if (auto hours = member.value.asStringView()) {
            const bool needsComposing = names != nullptr && !isTriviallyComposed(member.name);
            rows.push_back(Row{member.name, *hours, needsComposing ? composed(member.name) : std::string()});
        }
    }
    std::vector<const Row*> shown;
    if (names == nullptr) {
        for (const Row& row : rows) {
            shown.push_back(&row);
        }
        return join(shown);
    }
    // A key begins with at most one name of a row, so no row is shown twice.
    for (std::string_view name : *names) {
        for (const Row& row : rows) {
            if (row.comparedDay().starts_with(name)) {
                shown.push_back(&row);
            }
        }
    }
    return join(shown);
}

}  // namespace zelk
