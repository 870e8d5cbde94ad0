// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsDocument.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "settings/LocaleSettingsKeys.h"

namespace zelk {

namespace {

using Members = std::vector<std::pair<std::string, JsonValue>>;

// Appends rather than replaces, so the order of the calls is the key order of the resulting
// dictionary.
void putIf(Members& settings, const char* key, const std::optional<JsonValue>& value, JsonValue::Type type) {
    if (value && value->type() == type) {
        settings.emplace_back(key, *value);
    }
}

// The length of the longest string in the value, its member names included.
std::size_t longestText(const JsonValue& value) {
    // Lengths are bytes, not characters. In {"title": "Sök"} the name has 5 bytes and the text 4,
    // so the result is 5.
    std::size_t longest = 0;
    if (value.isString()) {
        longest = value.asStringView().value_or("").size();
    }
    for (JsonValue element : value.elements()) {
        longest = std::max(longest, longestText(element));
    }
    for (JsonValue::Member member : value.members()) {
        longest = std::max({longest, member.name.size(), longestText(member.value)});
    }
    return longest;
}

// Passes absence on, so a missing menu leaves out all the keys below it without a check at each
// call.
std::optional<JsonValue> memberOf(const std::optional<JsonValue>& object, const char* name) {
    return object ? object->member(name) : std::nullopt;
}

}  // namespace

std::optional<JsonValue> SettingsDocument::localeSettingsFromLocaleObject(const JsonValue& localeObject) {
    if (!localeObject.isObject()) {
        return std::nullopt;
    }
    std::optional<JsonValue> menu;
    // Only the first menu counts. When it is not an object, later ones are not tried, and the
    // locale still gets its texts from the loop below.
    if (auto menus = localeObject.member("menu"); menus && menus->isArray()) {
        if (auto first = menus->element(0); first && first->isObject()) {
            menu = first;
        }
    }
    std::optional<JsonValue> more = memberOf(menu, "more");
    // A "more" of another kind is treated as missing, so memberOf looks up names only in an
    // object.
    if (more && !more->isObject()) {
        more.reset();
    }

    using Type = JsonValue::Type;
    Members settings;
    putIf(settings, keys::productsButton, memberOf(menu, "products"), Type::Object);
    putIf(settings, keys::findStoresButton, memberOf(menu, "stores"), Type::Object);
    putIf(settings, keys::basketButton, memberOf(menu, "basket"), Type::Object);
    putIf(settings, keys::catalogueButton, memberOf(menu, "catalogue"), Type::Object);
    putIf(settings, keys::moreItems, memberOf(more, "items"), Type::Array);
    putIf(settings, keys::moreButtonTitle, memberOf(more, "title"), Type::String);
    // Each pair is the key to store under, then the name of the member in the document.
    const std::pair<const char*, const char*> texts[] = {
        {keys::host, "urlHost"},
        {keys::autosuggestURL, "urlAutosuggest"},
        {keys::searchURL, "urlSearch"},
        {keys::searchLabel, "labelSearch"},
        {keys::searchNoResultsLabel, "labelNoResults"},
        {keys::errorTitle, "errorNetworkHeading"},
        {keys::errorDescription, "errorNetworkParagraph"},
        {keys::storeLocatorURL, "urlStoreLocator"},
        {keys::holidayHoursLabel, "labelHolidayHours"},
        {keys::telephoneLabel, "labelStorePhone"},
        {keys::backLabel, "buttonBack"},
    };
    for (const auto& [key, member] : texts) {
        putIf(settings, key, localeObject.member(member), Type::String);
    }
    // An object with none of the known members still gives an empty dictionary, not absence, so
    // unusableReason counts it as a locale.
    return JsonValue::object(settings);
}

std::optional<std::string> SettingsDocument::unusableReason(const JsonParseResult& document) {
    if (!document.value) {
        return document.error;
    }
    if (!document.value->isObject()) {
        return std::string("the outermost value is not an object");
    }
    std::size_t locales = 0;
    for (JsonValue::Member member : document.value->members()) {
        // The text limit is checked on the converted settings, so an overlong text in a member
        // that is not taken over does not refuse the document.
        const std::optional<JsonValue> settings = localeSettingsFromLocaleObject(member.value);
        if (!settings) {
            continue;
        }
        // Counts before comparing: the 1,000th locale passes and the 1,001st refuses the whole
        // document. Members that are not objects were skipped above and do not count.
        if (++locales > kMaximumLocales) {
            return "more than " + std::to_string(kMaximumLocales) + " locales";
        }
        // The locale code is measured too, as it becomes the storage key. A text of 4,096 bytes
        // passes, one of 4,097 does not.
        if (const std::size_t longest = std::max(member.name.size(), longestText(*settings));
            longest > kMaximumText) {
            // The code may itself be the overlong text, so the message quotes at most 64 bytes of
            // it.
            return "a text of " + std::to_string(longest) + " bytes in the locale " +
                   std::string(member.name.substr(0, 64)) + " (at most " + std::to_string(kMaximumText) + ")";
        }
    }
    // An empty outermost object also ends here.
    if (locales == 0) {
        return std::string("no member is a locale object");
    }
    return std::nullopt;
}

std::optional<std::string> SettingsDocument::unusableSize(std::size_t bytes) {
    // The limit itself is allowed: 4,194,304 bytes pass and 4,194,305 do not.
    if (bytes <= kMaximumBytes) {
        return std::nullopt;
    }
    return std::to_string(bytes) + " bytes (at most " + std::to_string(kMaximumBytes) + ")";
}

}  // namespace zelk
