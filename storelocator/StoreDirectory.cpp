// SPDX-License-Identifier: GPL-3.0-or-later
#include "storelocator/StoreDirectory.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "storelocator/OpeningHours.h"

namespace zelk {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The members of an entry that make its record, each the first member of its name.
struct EntryMembers {
    std::optional<JsonView> storesLocation;
    std::optional<JsonView> addressInformationMap;
    std::optional<JsonView> openingHoursMap;
    std::optional<JsonView> phoneTypeMap;
    std::optional<JsonView> holidayHoursMap;

    // One pass over the entry instead of one search per member.
    explicit EntryMembers(JsonView entry) {
        for (JsonView::Member member : entry.members()) {
            std::optional<JsonView>* slot = slotFor(member.name);
            if (slot != nullptr && !*slot) {
                *slot = member.value;
            }
        }
    }

    std::optional<JsonView>* slotFor(std::string_view name) {
        // By length first: most names an entry carries are of none of these lengths.
        switch (name.size()) {
            case 12:
                return is(name, "phoneTypeMap") ? &phoneTypeMap : nullptr;
            case 14:
                return is(name, "storesLocation") ? &storesLocation : nullptr;
            case 15:
                return is(name, "openingHoursMap")   ? &openingHoursMap
                       : is(name, "holidayHoursMap") ? &holidayHoursMap
                                                     : nullptr;
            case 21:
                return is(name, "addressInformationMap") ? &addressInformationMap : nullptr;
            default:
                return nullptr;
        }
    }

    // A comparison of known length, which the compiler does without a call.
    template <std::size_t N>
    static bool is(std::string_view name, const char (&literal)[N]) {
        return std::memcmp(name.data(), literal, N - 1) == 0;
    }
};

// Writes the address with every "<br />" as a line break, through out.append(bytes).
template <typename Out>
void appendAddress(Out& out, std::string_view text) {
    static constexpr std::string_view kBreak = "<br />";
    std::size_t from = 0;
    for (std::size_t at = text.find(kBreak); at != std::string_view::npos; at = text.find(kBreak, from)) {
        out.append(text.substr(from, at - from));
        out.append("\n");
        from = at + kBreak.size();
    }
    out.append(text.substr(from));
}

// The length of the holiday hours once every "~" has become ", ".
std::size_t holidayLength(std::string_view text) {
    return text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '~'));
}

// Writes the holiday hours with every "~" as ", " and every "|" as a line break into room, which holds
// holidayLength(text) bytes. No "|" comes out of a replaced "~", so both go in one pass.
void writeHoliday(char* room, std::string_view text) {
    for (char c : text) {
        if (c == '~') {
            *room++ = ',';
            *room++ = ' ';
        } else {
            *room++ = c == '|' ? '\n' : c;
        }
    }
}

struct WriterOut {
    ZelkStore::TextWriter& writer;
    void append(std::string_view bytes) { writer.append(bytes); }
};

struct StringOut {
    std::string& text;
    void append(std::string_view bytes) { text.append(bytes); }
};

std::optional<JsonView> asObject(const std::optional<JsonView>& value) {
    return value && value->isObject() ? value : std::nullopt;
}

std::optional<std::string_view> asText(const std::optional<JsonView>& value) {
    return value ? value->asStringView() : std::nullopt;
}

}  // namespace

JsonValue::Range<JsonValue::ElementIterator> StoreDirectory::storeEntries(
    const std::optional<JsonValue>& document) {
    if (document) {
        if (auto details = document->member("storeDetails")) {
            return details->elements();  // empty unless an array
        }
    }
    return JsonValue().elements();
}

std::shared_ptr<ZelkStore> StoreDirectory::storeFromEntry(const JsonValue& entry,
                                                          const std::optional<std::string>& currentLocale) {
    const EntryMembers members(entry);
    auto location = asObject(members.storesLocation);
    if (!location) {
        return nullptr;
    }
    auto store = std::make_shared<ZelkStore>();
    if (auto gps = asObject(location->member("gps"))) {
        store->setCoordinate(Coordinate{coordinateFromValue(gps->member("decimalLatitude")),
                                        coordinateFromValue(gps->member("decimalLongitude"))});
    }
    // Without address information every text stays absent.
    if (auto addressInformation = asObject(members.addressInformationMap)) {
        store->setEntry(entry);
        if (auto title = asText(addressInformation->member("SalesChannelName"))) {
            store->borrowText(ZelkStore::Text::Title, *title);
        }
        store->setPendingTexts(&writeEntryTexts,
                               currentLocale ? OpeningHours::dayNamesForLocale(*currentLocale) : nullptr);
    }
    return store;
}

void StoreDirectory::writeEntryTexts(JsonView entry, const void* dayNames, ZelkStore::TextWriter& writer) {
    const EntryMembers members(entry);
    auto addressInformation = asObject(members.addressInformationMap);
    if (!addressInformation) {
        return;
    }
    const std::optional<std::string_view> address = asText(addressInformation->member("SalesChannelAddress"));
    const std::optional<JsonView> openingHours = asObject(members.openingHoursMap);
    const OpeningHours::Rows rows =
        openingHours ? OpeningHours::rowsForOpeningHoursMap(
                           *openingHours, static_cast<const OpeningHours::DayNames*>(dayNames))
                     : OpeningHours::Rows();
    const std::optional<JsonView> phone = asObject(members.phoneTypeMap);
    const std::optional<std::string_view> holiday = asText(members.holidayHoursMap);

    using Text = ZelkStore::Text;
    if (phone) {
        if (auto telephone = asText(phone->member("storePhoneNumber"))) {
            writer.borrow(Text::Telephone, *telephone);
        }
    }
    // The formatted texts go straight into the record's buffer; the address rule only shortens a text.
    const std::size_t holidayBytes = holiday ? holidayLength(*holiday) : 0;
    std::size_t bytes = address.value_or("").size() + holidayBytes + 2 * rows.size();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        bytes += rows[i].day.size() + rows[i].hours.size();
    }
    writer.reserve(bytes);
    if (address) {
        WriterOut out{writer};
        writer.start(Text::Address);
        appendAddress(out, *address);
        writer.finish(Text::Address);
        writer.share(Text::Subtitle, Text::Address);
    }
    if (openingHours) {
        writer.start(Text::OpeningTimesDays);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            writer.append(i > 0 ? "\n" : "");
            writer.append(rows[i].day);
        }
        writer.finish(Text::OpeningTimesDays);
        writer.start(Text::OpeningTimes);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            writer.append(i > 0 ? "\n" : "");
            writer.append(rows[i].hours);
        }
        writer.finish(Text::OpeningTimes);
    }
    if (holiday) {
        writer.start(Text::HolidayOpeningTimes);
        writeHoliday(writer.extend(holidayBytes), *holiday);
        writer.finish(Text::HolidayOpeningTimes);
    }
}

double StoreDirectory::coordinateFromValue(const std::optional<JsonView>& value) {
    if (!value) {
        return 0;
    }
    if (auto number = value->asNumber()) {
        return *number;
    }
    if (auto text = value->asStringView()) {
        return decimalNumberAtStart(*text).value_or(0);
    }
    return 0;
}

std::optional<double> StoreDirectory::decimalNumberAtStart(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && g_ascii_isspace(text[at])) {
        ++at;
    }
    const std::size_t start = at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    // The digits are also gathered into an integer for the exact path below.
    std::uint64_t mantissa = 0;
    std::size_t digits = 0;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(text[at] - '0');
        ++digits;
    }
    std::size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        std::size_t after = at + 1;
        std::uint64_t withFraction = mantissa;
        for (; after < text.size() && isDigit(text[after]); ++after) {
            withFraction = withFraction * 10 + static_cast<std::uint64_t>(text[after] - '0');
            ++fraction;
        }
        if (digits + fraction > 0) {
            at = after;
            digits += fraction;
            mantissa = withFraction;
        } else {
            fraction = 0;
        }
    }
    if (digits == 0) {
        return std::nullopt;
    }
    bool exponent = false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t after = at + 1;
        if (after < text.size() && (text[after] == '+' || text[after] == '-')) {
            ++after;
        }
        if (after < text.size() && isDigit(text[after])) {
            while (after < text.size() && isDigit(text[after])) {
                ++after;
            }
            at = after;
            exponent = true;
        }
    }
    const bool negative = text[start] == '-';
    // Exact path for the usual coordinate: at most 19 digits (no overflow), a mantissa a double holds
    // exactly and a power of ten a double holds exactly, so the one division is correctly rounded.
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (!exponent && digits <= 19 && mantissa <= (std::uint64_t{1} << 53) && fraction <= 22) {
        const double value = static_cast<double>(mantissa) / kPowersOfTen[fraction];
        return negative ? -value : value;
    }
    // Only a checked decimal prefix reaches the conversion, so the wider grammars of the conversion
    // functions (hexadecimal, "inf", "nan") never apply, and neither reads LC_NUMERIC. from_chars is
    // correctly rounded like g_ascii_strtod but takes no copy and no sign; out of range, g_ascii_strtod gives
    // the C library's answer (an infinity or a denormal number or 0).
    const char* first = text.data() + start;
    const char* last = text.data() + at;
    if (*first == '+' || *first == '-') {
        ++first;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error != std::errc() || end != last) {
        const std::string number(text.substr(start, at - start));
        return g_ascii_strtod(number.c_str(), nullptr);
    }
    return negative ? -value : value;
}

std::string StoreDirectory::addressFromText(std::string_view text) {
    std::string lines;
    StringOut out{lines};
    appendAddress(out, text);
    return lines;
}

std::string StoreDirectory::holidayOpeningTimesFromText(std::string_view text) {
    std::string lines(holidayLength(text), '\0');
    writeHoliday(lines.data(), text);
    return lines;
}

}  // namespace zelk
