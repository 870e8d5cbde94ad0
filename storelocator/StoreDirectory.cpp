#include "storelocator/StoreDirectory.h"

#include <glib.h>

#include <algorithm>
#include <charconv>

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
        if (name == "storesLocation") {
            return &storesLocation;
        }
        if (name == "addressInformationMap") {
            return &addressInformationMap;
        }
        if (name == "openingHoursMap") {
            return &openingHoursMap;
        }
        if (name == "phoneTypeMap") {
            return &phoneTypeMap;
        }
        if (name == "holidayHoursMap") {
            return &holidayHoursMap;
        }
        return nullptr;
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

// Writes the holiday hours with every "~" as ", " and every "|" as a line break into room, which holds
// holidayLength(text) bytes. No "|" comes out of a replaced "~", so both go in one pass.
std::size_t holidayLength(std::string_view text) {
    return text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '~'));
}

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

// The record's writer for the templates above.
struct StoreTextOut {
    ZelkStore& store;
    void append(std::string_view bytes) { store.appendToText(bytes); }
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

std::shared_ptr<ZelkStore> StoreDirectory::storeFromEntry(JsonView entry,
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

    auto addressInformation = asObject(members.addressInformationMap);
    if (!addressInformation) {
        return store;
    }
    const std::optional<std::string_view> title = asText(addressInformation->member("SalesChannelName"));
    const std::optional<std::string_view> address = asText(addressInformation->member("SalesChannelAddress"));
    const std::optional<JsonView> openingHours = asObject(members.openingHoursMap);
    const OpeningHours::Rows rows =
        openingHours
            ? OpeningHours::rowsForOpeningHoursMap(
                  *openingHours, currentLocale ? OpeningHours::dayNamesForLocale(*currentLocale) : nullptr)
            : OpeningHours::Rows();
    const std::optional<JsonView> phone = asObject(members.phoneTypeMap);
    const std::optional<std::string_view> telephone =
        phone ? asText(phone->member("storePhoneNumber")) : std::nullopt;
    const std::optional<std::string_view> holiday = asText(members.holidayHoursMap);

    // Every text goes straight into the record's buffer; the address rule only shortens a text.
    const std::size_t holidayBytes = holiday ? holidayLength(*holiday) : 0;
    std::size_t bytes = title.value_or("").size() + address.value_or("").size() +
                        telephone.value_or("").size() + holidayBytes + 2 * rows.size();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        bytes += rows[i].day.size() + rows[i].hours.size();
    }
    store->reserveTexts(bytes);
    using Text = ZelkStore::Text;
    if (title) {
        store->startText(Text::Title);
        store->appendToText(*title);
        store->finishText(Text::Title);
    }
    if (address) {
        StoreTextOut out{*store};
        store->startText(Text::Address);
        appendAddress(out, *address);
        store->finishText(Text::Address);
        store->shareText(Text::Subtitle, Text::Address);
    }
    if (openingHours) {
        store->startText(Text::OpeningTimesDays);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            store->appendToText(i > 0 ? "\n" : "");
            store->appendToText(rows[i].day);
        }
        store->finishText(Text::OpeningTimesDays);
        store->startText(Text::OpeningTimes);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            store->appendToText(i > 0 ? "\n" : "");
            store->appendToText(rows[i].hours);
        }
        store->finishText(Text::OpeningTimes);
    }
    if (telephone) {
        store->startText(Text::Telephone);
        store->appendToText(*telephone);
        store->finishText(Text::Telephone);
    }
    if (holiday) {
        store->startText(Text::HolidayOpeningTimes);
        writeHoliday(store->extendText(holidayBytes), *holiday);
        store->finishText(Text::HolidayOpeningTimes);
    }
    return store;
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
