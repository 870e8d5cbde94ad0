// SPDX-License-Identifier: GPL-3.0-or-later
#include "demoshop/Catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "demoshop/UrlText.h"

namespace zelk::demoshop {

namespace {

using Json = nlohmann::ordered_json;

// Digits in groups of three from the right, joined by the separator.
std::string grouped(long long value, const char* separator) {
    // Meant for values of zero or more, since a minus sign would be counted as a digit.
    std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: in 12345 three remain at the 3, giving "12 345" with a
        // space. The test on i keeps a separator off the front of 123.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += separator;
        }
        out.push_back(digits[i]);
    }
    return out;
}

// A localised text: a plain string, or an object by language with "*" for the others.
std::optional<std::string> localised(const Json& value, const std::string& language) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_object()) {
        // The language's own text wins; a missing or non-string entry falls through to "*".
        for (const char* key : {language.c_str(), "*"}) {
            auto found = value.find(key);
            if (found != value.end() && found->is_string()) {
                return found->get<std::string>();
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// Any currency code other than SEK, NOK and GBP gets the euro format, with the amount unconverted.
std::string Catalogue::formatPrice(double euros, const std::string& currency) {
    char cents[8];
    if (currency == "SEK" || currency == "NOK") {
        // Crown prices end in 9, like shelf prices do.
        double rate = currency == "SEK" ? 11.4 : 11.7;
        // The integer division drops the last digit and 9 takes its place: 20 euros in SEK are 228
        // crowns, shown as "229 kr".
        long long crowns = std::llround(euros * rate) / 10 * 10 + 9;
        return currency == "SEK" ? grouped(crowns, " ") + " kr" : grouped(crowns, " ") + ",-";
    }
    if (currency == "GBP") {
        // Only whole pounds survive the conversion, as the pence are fixed: 20 euros give 17.2,
        // shown as £17.99.
        long long pounds = static_cast<long long>(std::floor(euros * 0.86));
        return "£" + grouped(pounds, ",") + ".99";
    }
    long long whole = static_cast<long long>(std::floor(euros));
    // The fraction of the price is dropped and the ending follows from the whole euros: 25 gives
    // "25,95 €", 27.4 gives "27,90 €".
    std::snprintf(cents, sizeof cents, ",%02d", whole % 5 == 0 ? 95 : 90);
    return grouped(whole, " ") + cents + " €";
}

// All or nothing: the first problem fills error and ends the load without a catalogue. On success
// error is left as it was.
std::optional<Catalogue> Catalogue::load(const Json& document, const std::vector<LocaleTexts>& locales,
                                         std::string& error) {
    const Json* sets = document.contains("variantSets") ? &document["variantSets"] : nullptr;
    const Json* families = document.contains("families") ? &document["families"] : nullptr;
    if (!sets || !sets->is_object() || !families || !families->is_array()) {
        error = "catalogue.json: needs \"variantSets\" and \"families\"";
        return std::nullopt;
    }
    Catalogue catalogue;
    int familyIndex = 0;
    for (const auto& family : *families) {
        std::string where = "catalogue.json family " + std::to_string(familyIndex);
        // Presence is tested before type, because reading an absent key of a const object is not
        // allowed. The name is only tested for presence here; localised() judges its form for each
        // locale.
        if (!family.is_object() || !family.contains("category") || !family["category"].is_string() ||
            !family.contains("variants") || !family["variants"].is_string() || !family.contains("price") ||
            !family["price"].is_number() || !family.contains("name")) {
            error = where + ": needs category, variants, price and name";
            return std::nullopt;
        }
        std::string category = family["category"].get<std::string>();
        std::string setName = family["variants"].get<std::string>();
        if (!sets->contains(setName) || !(*sets)[setName].contains("values") ||
            !(*sets)[setName]["values"].is_array()) {
            error = where + ": no variant set " + setName;
            return std::nullopt;
        }
        const Json& set = (*sets)[setName];
        std::string join = set.value("join", " ");
        double step = set.value("step", 0.0);
        double basePrice = family["price"].get<double>();
        // Keeps one entry per department, in the order in which the families first mention them.
        if (std::find(catalogue.categories_.begin(), catalogue.categories_.end(), category) ==
            catalogue.categories_.end()) {
            catalogue.categories_.push_back(category);
        }
        // Product numbers come from positions: family 3, variant 2 is 10062. A family inserted
        // before others shifts their numbers, and a 21st variant would take the first number of
        // the next family.
        int variantIndex = 0;
        for (const auto& variant : set["values"]) {
            // Numbers with room for 20 variants per family keep a product's number stable when a
            // family gains a variant.
            int id = 10000 + familyIndex * 20 + variantIndex;
            double price = basePrice * (1.0 + step * variantIndex);
            // Depends on positions alone, so the same products are on sale in each locale and
            // after each load. Family 0 has variants 0, 3 and 6 on sale, family 1 has none.
            bool onSale = (familyIndex * 7 + variantIndex * 3) % 9 == 0;
            if (onSale) {
                price *= 0.8;
            }
            for (const auto& locale : locales) {
                auto name = localised(family["name"], locale.language);
                auto variantText = localised(variant, locale.language);
                if (!name || !variantText) {
                    error = where + ": no " + locale.language + " text";
                    return std::nullopt;
                }
                std::string label = *variantText;
                // The unit is optional: without a text for this language the label stays bare and
                // the load goes on.
                if (set.contains("unit")) {
                    if (auto unit = localised(set["unit"], locale.language)) {
                        label += " " + *unit;
                    }
                }
                Product product;
                product.id = id;
                product.category = category;
                product.name = *name + join + label;
                product.price = formatPrice(price, locale.currency);
                product.onSale = onSale;
                // Folded once here, so that search() can compare it directly with a query folded
                // the same way.
                product.folded = UrlText::fold(product.name);
                catalogue.products_[locale.code].push_back(std::move(product));
            }
            ++variantIndex;
        }
        ++familyIndex;
    }
    // Runs after the families because only then is the list of departments complete.
    for (const auto& locale : locales) {
        for (const auto& category : catalogue.categories_) {
            if (!locale.categories.count(category)) {
                error = locale.code + ": no texts for the department " + category;
                return std::nullopt;
            }
        }
    }
    return catalogue;
}

const std::vector<Catalogue::Product>& Catalogue::products(const std::string& locale) const {
    // Static, so the reference returned for an unknown locale stays valid after the call.
    static const std::vector<Product> none;
    auto found = products_.find(locale);
    return found != products_.end() ? found->second : none;
}

// The pointer leads into the catalogue's own list, so it must not outlive the catalogue.
const Catalogue::Product* Catalogue::find(const std::string& locale, int id) const {
    for (const auto& product : products(locale)) {
        if (product.id == id) {
            return &product;
        }
    }
    return nullptr;
}

std::vector<const Catalogue::Product*> Catalogue::search(const std::string& locale, std::string_view text,
                                                         std::size_t limit) const {
    std::string query = UrlText::fold(text);
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < query.size()) {
        std::size_t end = query.find_first_of(" \t\r\n", start);
        if (end == std::string::npos) {
            end = query.size();
        }
        // Skips the empty pieces that leading or repeated white space produces.
        if (end > start) {
            words.push_back(query.substr(start, end - start));
        }
        start = end + 1;
    }
    std::vector<const Product*> ranked[3];
    // Without this a blank query would match the whole catalogue, as no word could rule a product
    // out.
    if (words.empty()) {
        return {};
    }
    for (const auto& product : products(locale)) {
        bool all = true;
        for (const auto& word : words) {
            if (product.folded.find(word) == std::string::npos) {
                all = false;
                break;
            }
        }
        if (!all) {
            continue;
        }
        // Ranks by where the whole query stands in the name. For "red chair", "red chair xl" ranks
        // first, "big red chair" second and "chair red" last, having the words but not the phrase.
        std::size_t at = product.folded.find(query);
        ranked[at == 0 ? 0 : at != std::string::npos ? 1 : 2].push_back(&product);
    }
    std::vector<const Product*> result;
    // The limit applies only now, since a late product may outrank earlier ones. Within a rank the
    // catalogue's order remains.
    for (const auto& rank : ranked) {
        for (const Product* product : rank) {
            if (result.size() == limit) {
                return result;
            }
            result.push_back(product);
        }
    }
    return result;
}

}  // namespace zelk::demoshop
