#include "search/SuggestionRow.h"

#include <glib.h>

#include <algorithm>
#include <vector>

namespace zelk {

namespace {

constexpr std::size_t kNameLimit = 32;  // in UTF-16 code units, the ellipsis included
constexpr const char* kEllipsis = "\u2026";

std::size_t utf16Units(gunichar character) {
    return character > 0xFFFF ? 2 : 1;
}

// The characters of a UTF-8 text. Names come from the server, so a byte that starts no valid sequence
// is taken as U+FFFD rather than refused; U+0000 is an ordinary character (GLib's validator refuses it).
std::vector<gunichar> decodeLeniently(std::string_view text) {
    std::vector<gunichar> characters;
    const char* at = text.data();
    const char* end = at + text.size();
    while (at < end) {
        if (*at == '\0') {
            characters.push_back(0);
            ++at;
            continue;
        }
        const gunichar character = g_utf8_get_char_validated(at, end - at);
        if (character == static_cast<gunichar>(-1) || character == static_cast<gunichar>(-2)) {
            characters.push_back(0xFFFD);
            ++at;
            continue;
        }
        characters.push_back(character);
        at = g_utf8_next_char(at);
    }
    return characters;
}

void appendUtf8(std::string& text, gunichar character) {
    char buffer[6];
    text.append(buffer, static_cast<std::size_t>(g_unichar_to_utf8(character, buffer)));
}

bool isValidText(std::string_view text) {
    return g_utf8_validate_len(text.data(), text.size(), nullptr);
}

std::string lowerCase(std::string_view text) {
    char* lowered = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    std::string copy(lowered);
    g_free(lowered);
    return copy;
}

std::size_t characterCount(std::string_view text) {
    return static_cast<std::size_t>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size())));
}

// The first occurrence of the lower-case search text in the lower-case title, as UTF-16 positions of the
// title itself. Lower-casing may turn one character into several ("İ" becomes "i" and a combining dot), so
// each title character is mapped to the lower-case characters it became; an occurrence that starts or ends
// inside such a group, or a title whose lower-case form does not split into those groups, colours nothing.
// A text holding U+0000, at which GLib's case mapping stops, is not searched.
std::optional<std::pair<std::size_t, std::size_t>> findHighlight(std::string_view title,
                                                                 std::string_view searchText) {
    if (searchText.empty() || !isValidText(title) || !isValidText(searchText)) {
        return std::nullopt;
    }
    const std::string loweredTitle = lowerCase(title);
    const std::string loweredSearch = lowerCase(searchText);
    const std::size_t found = loweredTitle.find(loweredSearch);
    if (loweredSearch.empty() || found == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t startCharacter = characterCount(std::string_view(loweredTitle).substr(0, found));
    const std::size_t endCharacter = startCharacter + characterCount(loweredSearch);

    std::optional<std::size_t> startUnit, endUnit;
    std::size_t loweredAt = 0, unitsAt = 0;
    for (const char* at = title.data(); at < title.data() + title.size(); at = g_utf8_next_char(at)) {
        if (loweredAt == startCharacter) {
            startUnit = unitsAt;
        }
        if (loweredAt == endCharacter) {
            endUnit = unitsAt;
        }
        const std::size_t length = static_cast<std::size_t>(g_utf8_next_char(at) - at);
        loweredAt += characterCount(lowerCase(std::string_view(at, length)));
        unitsAt += utf16Units(g_utf8_get_char(at));
    }
    if (loweredAt == endCharacter) {
        endUnit = unitsAt;
    }
    if (loweredAt != characterCount(loweredTitle) || !startUnit || !endUnit) {
        return std::nullopt;
    }
    return std::make_pair(*startUnit, *endUnit - *startUnit);
}

// The numbers of a dotted version: each part's leading digits without leading zeros ("" stands for 0).
std::vector<std::string_view> versionNumbers(std::string_view version) {
    std::vector<std::string_view> numbers;
    while (!version.empty()) {
        const std::size_t dot = version.find('.');
        std::string_view part = version.substr(0, dot);
        std::size_t digits = 0;
        while (digits < part.size() && part[digits] >= '0' && part[digits] <= '9') {
            ++digits;
        }
        part = part.substr(0, digits);
        while (!part.empty() && part.front() == '0') {
            part.remove_prefix(1);
        }
        numbers.push_back(part);
        if (dot == std::string_view::npos) {
            break;
        }
        version.remove_prefix(dot + 1);
    }
    return numbers;
}

// Compares two numbers written without leading zeros, of any length.
int compareNumbers(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    return a.compare(b);
}

}  // namespace

std::string SuggestionRow::limitName(std::string_view name) {
    const std::vector<gunichar> characters = decodeLeniently(name);
    std::size_t totalUnits = 0;
    for (gunichar character : characters) {
        totalUnits += utf16Units(character);
    }
    std::string shown;
    std::size_t units = 0;
    for (gunichar character : characters) {
        // Cutting after 31 code units once split a character outside the BMP in two, leaving half of its
        // surrogate pair before the ellipsis; such a character is now left out whole, keeping 30 units.
        if (totalUnits >= kNameLimit && units + utf16Units(character) > kNameLimit - 1) {
            shown += kEllipsis;
            return shown;
        }
        appendUtf8(shown, character);
        units += utf16Units(character);
    }
    return shown;
}

bool SuggestionRow::systemVersionAtLeast(std::string_view version, std::string_view minimum) {
    const std::vector<std::string_view> have = versionNumbers(version);
    const std::vector<std::string_view> need = versionNumbers(minimum);
    for (std::size_t i = 0; i < std::max(have.size(), need.size()); ++i) {
        const int order = compareNumbers(i < have.size() ? have[i] : "", i < need.size() ? need[i] : "");
        if (order != 0) {
            return order > 0;
        }
    }
    return true;
}

SuggestionRow SuggestionRow::make(const JsonValue& suggestion, const std::optional<std::string>& searchText,
                                  const std::string& systemVersion) {
    SuggestionRow row;
    row.title = limitName(suggestion.stringMember("productname").value_or(""));
    // Below system version 6.0 the name is shown plain. The occurrence is looked for in the shown (possibly
    // cut) name, so it never reaches past it.
    if (searchText && systemVersionAtLeast(systemVersion, "6.0")) {
        row.highlight = findHighlight(row.title, *searchText);
    }
    row.price = suggestion.stringMember("price").value_or("");
    row.onSale = suggestion.stringMember("onsale") == "true";
    row.href = suggestion.stringMember("href");
    return row;
}

}  // namespace zelk
