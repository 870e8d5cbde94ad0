#include "storelocator/StoreDirectory.h"

#include <glib.h>

#include <algorithm>
#include <charconv>

#include "storelocator/OpeningHours.h"

namespace zelk {

namespace {

std::optional<std::string> textMember(const JsonValue& object, std::string_view name) {
    auto value = object.member(name);
    if (!value) {
        return std::nullopt;
    }
    auto text = value->asStringView();
    if (!text) {
        return std::nullopt;
    }
    return std::string(*text);
}

std::optional<JsonValue> objectMember(const JsonValue& object, std::string_view name) {
    auto value = object.member(name);
    if (!value || !value->isObject()) {
        return std::nullopt;
    }
    return value;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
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
    auto location = objectMember(entry, "storesLocation");
    if (!location) {
        return nullptr;
    }
    auto store = std::make_shared<ZelkStore>();
    if (auto gps = objectMember(*location, "gps")) {
        store->setCoordinate(Coordinate{coordinateFromValue(gps->member("decimalLatitude")),
                                        coordinateFromValue(gps->member("decimalLongitude"))});
    }

    auto addressInformation = objectMember(entry, "addressInformationMap");
    if (!addressInformation) {
        return store;
    }
    store->setTitle(textMember(*addressInformation, "SalesChannelName"));
    if (auto address = addressInformation->member("SalesChannelAddress")) {
        if (auto text = address->asStringView()) {
            std::string lines = addressFromText(*text);
            store->setAddress(lines);
            store->setSubtitle(std::move(lines));
        }
    }
    if (auto openingHours = objectMember(entry, "openingHoursMap")) {
        OpeningHours::Columns columns = OpeningHours::columnsForOpeningHoursMap(*openingHours, currentLocale);
        store->setOpeningTimes(std::move(columns.hours));
        store->setOpeningTimesDays(std::move(columns.days));
    }
    if (auto phone = objectMember(entry, "phoneTypeMap")) {
        store->setTelephone(textMember(*phone, "storePhoneNumber"));
    }
    if (auto holiday = entry.member("holidayHoursMap")) {
        if (auto text = holiday->asStringView()) {
            store->setHolidayOpeningTimes(holidayOpeningTimesFromText(*text));
        }
    }
    return store;
}

double StoreDirectory::coordinateFromValue(const std::optional<JsonValue>& value) {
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
    std::size_t digits = 0;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        ++digits;
    }
    if (at < text.size() && text[at] == '.') {
        std::size_t after = at + 1;
        std::size_t fraction = 0;
        for (; after < text.size() && isDigit(text[after]); ++after) {
            ++fraction;
        }
        if (digits + fraction > 0) {
            at = after;
            digits += fraction;
        }
    }
    if (digits == 0) {
        return std::nullopt;
    }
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
        }
    }
    // Only a checked decimal prefix reaches the conversion, so the wider grammars of the conversion
    // functions (hexadecimal, "inf", "nan") never apply, and neither reads LC_NUMERIC. from_chars is
    // correctly rounded like g_ascii_strtod but takes no copy and no sign; out of range, g_ascii_strtod gives
    // the C library's answer (an infinity or a denormal number or 0).
    const char* first = text.data() + start;
    const char* last = text.data() + at;
    const bool negative = *first == '-';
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
    static constexpr std::string_view kBreak = "<br />";
    std::string lines;
    lines.reserve(text.size());  // each break gets shorter
    std::size_t from = 0;
    for (std::size_t at = text.find(kBreak); at != std::string_view::npos; at = text.find(kBreak, from)) {
        lines.append(text.substr(from, at - from));
        lines += '\n';
        from = at + kBreak.size();
    }
    lines.append(text.substr(from));
    return lines;
}

std::string StoreDirectory::holidayOpeningTimesFromText(std::string_view text) {
    // No "|" comes out of a replaced "~", so both replacements can go in one pass.
    const auto tildes = static_cast<std::size_t>(std::count(text.begin(), text.end(), '~'));
    std::string lines(text.size() + tildes, '\0');
    char* out = lines.data();
    for (char c : text) {
        if (c == '~') {
            *out++ = ',';
            *out++ = ' ';
        } else {
            *out++ = c == '|' ? '\n' : c;
        }
    }
    return lines;
}

}  // namespace zelk
