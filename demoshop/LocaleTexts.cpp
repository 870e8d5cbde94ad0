// SPDX-License-Identifier: GPL-3.0-or-later
#include "demoshop/LocaleTexts.h"

namespace zelk::demoshop {

namespace {

using Json = nlohmann::ordered_json;

// Turns the parsed texts document into a list of checked LocaleTexts. load() walks the locales in
// document order, merges each with the locales it inherits from and passes the result to
// readLocale(), which fills the fields through readString() and readMap(). The key arrays name the
// texts a locale must have, and the first one missing ends the whole load with an error text and
// no list. text() and categoryName() look up the finished data and fall back to the key.
const char* const kMenuKeys[] = {"products", "stores", "basket", "catalogue", "more"};
// The order matters: readLocale() walks this array to fill LocaleTexts::labels.
const char* const kLabelKeys[] = {
    "labelSearch",       "labelNoResults",  "errorNetworkHeading", "errorNetworkParagraph",
    "labelHolidayHours", "labelStorePhone", "buttonBack"};
const char* const kPageKeys[] = {
    "tagline",         "welcomeHeading", "welcomeText",   "offersHeading",   "departmentsHeading",
    "productsHeading", "productsIntro",  "productCount",  "addToBasket",     "onSale",
    "basketHeading",   "basketCount",    "emptyBasket",   "basketHint",      "catalogueHeading",
    "catalogueIntro",  "searchHeading",  "searchSummary", "searchNoResults", "articleNumber",
    "productText",     "storesHeading",  "openingHours",  "phone",           "notFoundHeading",
    "notFoundText",    "localeHeading",  "home",          "errorHeading",    "errorText"};
const char* const kDayKeys[] = {"monFri", "monThu", "fri", "sat", "sun"};
const char* const kHolidayKeys[] = {"christmasEve",  "christmasDay",  "boxingDay",
                                    "newYearsEve",   "newYearsDay",   "midsummerEve",
                                    "nationalDaySE", "nationalDayFI", "nationalDayNO"};

// Changes out only on success. A value of another type counts as missing, while an empty string
// passes. The error names the place, as in: sv-SE.menu: missing text "basket".
bool readString(const Json& object, const char* key, std::string& out, const std::string& where,
                std::string& error) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        error = where + ": missing text \"" + key + "\"";
        return false;
    }
    out = found->get<std::string>();
    return true;
}

// N is deduced from the key array, so a key added there becomes required without a change here.
// Members of the JSON object that aren't in the array are ignored. After a failure out may be
// partly filled, so callers must drop it.
template <std::size_t N>
bool readMap(const Json& object, const char* member, const char* const (&keys)[N],
             std::map<std::string, std::string>& out, const std::string& where, std::string& error) {
    auto found = object.find(member);
    if (found == object.end() || !found->is_object()) {
        error = where + ": missing \"" + member + "\"";
        return false;
    }
    for (const char* key : keys) {
        if (!readString(*found, key, out[key], where + "." + member, error)) {
            return false;
        }
    }
    return true;
}

std::optional<LocaleTexts> readLocale(const std::string& code, const Json& object, std::string& error) {
    LocaleTexts texts;
    texts.code = code;
    // Each pair ties a JSON key to the address of its field in texts, so one more plain text needs
    // only one more pair.
    for (auto [key, field] :
         {std::pair{"language", &texts.language}, std::pair{"country", &texts.country},
          std::pair{"currency", &texts.currency}, std::pair{"switcherName", &texts.switcherName},
          std::pair{"holidayEves", &texts.holidayEves}, std::pair{"closed", &texts.closed}}) {
        if (!readString(object, key, *field, code, error)) {
            return std::nullopt;
        }
    }
    if (!readMap(object, "menu", kMenuKeys, texts.menu, code, error) ||
        !readMap(object, "page", kPageKeys, texts.page, code, error) ||
        !readMap(object, "dayLabels", kDayKeys, texts.dayLabels, code, error) ||
        !readMap(object, "holidays", kHolidayKeys, texts.holidays, code, error)) {
        return std::nullopt;
    }
    // A map sorts by key and would put "buttonBack" first, so the labels are only checked and held
    // here; the loop below copies them out in the order of kLabelKeys.
    std::map<std::string, std::string> labels;
    if (!readMap(object, "labels", kLabelKeys, labels, code, error)) {
        return std::nullopt;
    }
    for (const char* key : kLabelKeys) {
        texts.labels.emplace_back(key, labels[key]);
    }
    auto items = object.find("moreItems");
    if (items == object.end() || !items->is_array() || items->size() < 3) {
        error = code + ": \"moreItems\" needs at least three pages";
        return std::nullopt;
    }
    for (const auto& item : *items) {
        LocaleTexts::InfoPage info;
        if (!item.is_object() || !readString(item, "slug", info.slug, code + ".moreItems", error) ||
            !readString(item, "title", info.title, code + ".moreItems", error)) {
            // readString() sets its own error, so an empty one means the item was no object. This
            // relies on error being empty when load() is called.
            if (error.empty()) {
                error = code + ": a more-menu page is not an object";
            }
            return std::nullopt;
        }
        // The body is optional: a page without one is kept with no paragraphs, and entries that
        // aren't strings are skipped.
        if (auto body = item.find("body"); body != item.end() && body->is_array()) {
            for (const auto& paragraph : *body) {
                if (paragraph.is_string()) {
                    info.body.push_back(paragraph.get<std::string>());
                }
            }
        }
        texts.moreItems.push_back(std::move(info));
    }
    auto categories = object.find("categories");
    if (categories == object.end() || !categories->is_object()) {
        error = code + ": missing \"categories\"";
        return std::nullopt;
    }
    // Departments have no fixed key list: each key found is taken, but it needs both a name and a
    // blurb.
    for (const auto& [key, value] : categories->items()) {
        std::pair<std::string, std::string> entry;
        if (!value.is_object() ||
            !readString(value, "name", entry.first, code + ".categories." + key, error) ||
            !readString(value, "blurb", entry.second, code + ".categories." + key, error)) {
            if (error.empty()) {
                error = code + ": category " + key + " is not an object";
            }
            return std::nullopt;
        }
        texts.categories[key] = std::move(entry);
    }
    return texts;
}

}  // namespace

// The fallback returns a reference to the argument itself, so the result for a temporary key must
// not be kept beyond the calling expression.
const std::string& LocaleTexts::text(const std::string& key) const {
    auto found = page.find(key);
    return found != page.end() ? found->second : key;
}

std::string LocaleTexts::categoryName(const std::string& key) const {
    auto found = categories.find(key);
    return found != categories.end() ? found->second.first : key;
}

std::optional<std::vector<LocaleTexts>> LocaleTexts::load(const Json& document, std::string& error) {
    if (!document.is_object() || document.empty()) {
        error = "texts.json: the top level must be an object of locales";
        return std::nullopt;
    }
    std::vector<LocaleTexts> locales;
    for (const auto& [code, object] : document.items()) {
        Json merged = object;
        // A locale may take another's texts and change a few; arrays are replaced, objects merged.
        for (int depth = 0; merged.is_object() && merged.contains("inherits") && depth < 4; ++depth) {
            auto parentName = merged["inherits"];
            if (!parentName.is_string() || !document.contains(parentName.get<std::string>())) {
                error = code + ": \"inherits\" names no locale";
                return std::nullopt;
            }
            // The parent is the base and the locale's own members go over it, so a locale that
            // changes one label keeps the parent's others. A null member removes the parent's. At
            // most four rounds run, so locales that inherit from each other end the loop too.
            Json base = document[parentName.get<std::string>()];
            Json overrides = merged;
            // Without this the merge would write the locale's own "inherits" over the parent's,
            // and the next round would take the same parent again. With it erased, the parent's
            // entry survives: if A inherits B and B inherits C, round one gives B with A over it,
            // and round two puts that over C.
            overrides.erase("inherits");
            base.merge_patch(overrides);
            merged = std::move(base);
        }
        // A locale that isn't an object skips the loop above and is reported here.
        if (!merged.is_object()) {
            error = code + ": not an object";
            return std::nullopt;
        }
        auto texts = readLocale(code, merged, error);
        if (!texts) {
            return std::nullopt;
        }
        locales.push_back(std::move(*texts));
    }
    return locales;
}

}  // namespace zelk::demoshop
