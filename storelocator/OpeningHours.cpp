#include "storelocator/OpeningHours.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <span>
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

// Plain pointers and sizes rather than string views, so that an array of rows on the stack is not cleared
// before use.
struct Piece {
    const char* data;
    std::size_t size;
    Piece& operator=(std::string_view text) {
        data = text.data();
        size = text.size();
        return *this;
    }
    std::string_view view() const { return {data, size}; }
};

struct Row {
    Piece day;
    Piece hours;
    Piece composedDay;  // what the prefix test compares: day in NFC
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

// A loop: the names are two letters, shorter than the call to memcmp that starts_with makes.
bool beginsWith(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (text[i] != prefix[i]) {
            return false;
        }
    }
    return true;
}

OpeningHours::Columns join(std::span<const Row* const> rows) {
    OpeningHours::Columns columns;
    if (rows.empty()) {
        return columns;
    }
    std::size_t days = rows.size() - 1;
    std::size_t hours = rows.size() - 1;
    for (const Row* row : rows) {
        days += row->day.size;
        hours += row->hours.size;
    }
    columns.days.reserve(days);
    columns.hours.reserve(hours);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            columns.days += '\n';
            columns.hours += '\n';
        }
        columns.days += rows[i]->day.view();
        columns.hours += rows[i]->hours.view();
    }
    return columns;
}

// A store lists a handful of rows; those stay on the stack.
constexpr std::size_t kRowsOnStack = 16;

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
    const std::size_t capacity = openingHoursMap.size();
    Row rowsOnStack[kRowsOnStack];
    const Row* shownOnStack[kRowsOnStack];
    std::vector<Row> rowsOnHeap;
    std::vector<const Row*> shownOnHeap;
    if (capacity > kRowsOnStack) {
        rowsOnHeap.resize(capacity);
        shownOnHeap.resize(capacity);
    }
    Row* rows = capacity > kRowsOnStack ? rowsOnHeap.data() : rowsOnStack;
    const Row** shown = capacity > kRowsOnStack ? shownOnHeap.data() : shownOnStack;
    // Composed forms of keys that need one; sized once, so the views into them stay valid.
    std::vector<std::string> composedKeys;

    std::size_t count = 0;
    for (JsonValue::Member member : openingHoursMap.members()) {
        auto hours = member.value.asStringView();
        if (!hours) {
            continue;
        }
        Row& row = rows[count++];
        row.day = member.name;
        row.hours = *hours;
        row.composedDay = member.name;
        if (names != nullptr && !isTriviallyComposed(member.name)) {
            if (composedKeys.empty()) {
                composedKeys.reserve(capacity);
            }
            row.composedDay = composedKeys.emplace_back(composed(member.name));
        }
    }

    std::size_t shownCount = 0;
    if (names == nullptr) {
        for (std::size_t i = 0; i < count; ++i) {
            shown[shownCount++] = &rows[i];
        }
    } else {
        // A key begins with at most one name of a row, so no row is shown twice.
        for (std::string_view name : *names) {
            for (std::size_t i = 0; i < count; ++i) {
                if (beginsWith(rows[i].composedDay.view(), name)) {
                    shown[shownCount++] = &rows[i];
                }
            }
        }
    }
    return join(std::span<const Row* const>(shown, shownCount));
}

}  // namespace zelk
