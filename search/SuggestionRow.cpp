// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/SuggestionRow.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/Log.h"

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

// The form in which texts are compared: lower case, then composed (NFC), so that canonically equivalent
// spellings ("é" as one character or as "e" and a combining accent) compare equal.
std::string comparisonForm(std::string_view text) {
    std::unique_ptr<gchar, decltype(&g_free)> lowered(
        g_utf8_strdown(text.data(), static_cast<gssize>(text.size())), &g_free);
    std::unique_ptr<gchar, decltype(&g_free)> composed(g_utf8_normalize(lowered.get(), -1, G_NORMALIZE_NFC),
                                                       &g_free);
    return composed ? std::string(composed.get()) : std::string(lowered.get());
}

// The first occurrence of the search text in the title, both in comparison form, as UTF-16 positions of
// the title itself. Lower-casing and composing change lengths ("İ" becomes "i" and a combining dot, "e" and
// a combining accent become "é"), so a title position counts only where the comparison form of the title up
// to it is exactly the part of the whole title's form before the occurrence's start or end; an occurrence
// that starts or ends inside what one title character became, or inside a composed character, colours
// nothing. A text holding U+0000, at which GLib's case mapping stops, is not searched.
std::optional<std::pair<std::size_t, std::size_t>> findHighlight(std::string_view title,
                                                                 std::string_view searchText) {
    if (searchText.empty() || !isValidText(title) || !isValidText(searchText)) {
        return std::nullopt;
    }
    const std::string whole = comparisonForm(title);
    const std::string wanted = comparisonForm(searchText);
    const std::size_t found = whole.find(wanted);
    if (wanted.empty() || found == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t end = found + wanted.size();
    auto formsPrefix = [&whole](const std::string& form, std::size_t length) {
        return form.size() == length && whole.compare(0, length, form) == 0;
    };
    std::optional<std::size_t> startUnit;
    std::size_t units = 0;
    for (const char* at = title.data();; at = g_utf8_next_char(at)) {
        const std::string prefix = comparisonForm(std::string_view(title.data(), at - title.data()));
        if (!startUnit && formsPrefix(prefix, found)) {
            startUnit = units;
        }
        if (startUnit && formsPrefix(prefix, end)) {
            return std::make_pair(*startUnit, units - *startUnit);
        }
        if (at >= title.data() + title.size()) {
            return std::nullopt;
        }
        units += utf16Units(g_utf8_get_char(at));
    }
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

namespace {

// The host of a URL as written (percent-encoding kept), or absent when it does not parse or names none.
std::optional<std::string> hostOf(const std::string& url) {
    std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr),
                                                      &g_uri_unref);
    if (!uri || g_uri_get_host(uri.get()) == nullptr) {
        return std::nullopt;
    }
    return std::string(g_uri_get_host(uri.get()));
}

}  // namespace

std::optional<std::string> SuggestionRow::productPageUrl(std::string_view host, std::string_view href) {
    std::string url(host);
    url.append(href);
    const std::optional<std::string> shopHost = hostOf(std::string(host));
    const std::optional<std::string> urlHost = hostOf(url);
    if (shopHost && urlHost && g_ascii_strcasecmp(shopHost->c_str(), urlHost->c_str()) == 0) {
        return url;
    }
    zelkLog("suggestion link not loaded: it leads to the host %s, not the shop's host %s",
            urlHost ? urlHost->c_str() : "(none)", shopHost ? shopHost->c_str() : "(none)");
    return std::nullopt;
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
