// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "demoshop/LocaleTexts.h"

namespace zelk::demoshop {

// The products of every locale, made from the word lists of catalogue.json: each family (a product
// name and a department) times each value of its variant set (sizes, colours, ...) is one product.
// The same product has the same number in every locale; names follow the locale's language and prices
// its currency.
class Catalogue {
  public:
    struct Product {
        int id = 0;
        std::string category;
        std::string name;
        std::string price;  // formatted for the locale
        bool onSale = false;
        std::string folded;  // name folded for matching
    };

    static std::optional<Catalogue> load(const nlohmann::ordered_json& document,
                                         const std::vector<LocaleTexts>& locales, std::string& error);

    const std::vector<Product>& products(const std::string& locale) const;
    const Product* find(const std::string& locale, int id) const;
    const std::vector<std::string>& categories() const { return categories_; }  // in catalogue order

    // Products whose name holds every blank-separated word of the text, case-insensitively: names that
    // begin with the whole text first, then names holding the whole text, then the rest, each in
    // catalogue order. At most limit results.
    std::vector<const Product*> search(const std::string& locale, std::string_view text,
                                       std::size_t limit) const;

    // The product page's path relative to the locale's start page.
    static std::string href(const Product& product) { return "/product/" + std::to_string(product.id); }
    static std::string formatPrice(double euros, const std::string& currency);

  private:
    std::map<std::string, std::vector<Product>> products_;
    std::vector<std::string> categories_;
};

}  // namespace zelk::demoshop
