// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "demoshop/ShopData.h"

namespace zelk::demoshop {

// The shop's HTML pages. Every page is the layout template (mobile viewport, the page script object
// `$`, the locale switcher) around its own content.
class ShopPages {
  public:
    explicit ShopPages(const ShopData& data) : data_(data) {}

    std::string start(const LocaleTexts& texts) const;
    std::string products(const LocaleTexts& texts) const;
    std::optional<std::string> department(const LocaleTexts& texts, const std::string& category) const;
    std::string catalogue(const LocaleTexts& texts) const;
    std::string basket(const LocaleTexts& texts) const;
    std::string search(const LocaleTexts& texts, const std::string& query) const;
    std::optional<std::string> product(const LocaleTexts& texts, int id) const;
    std::string stores(const LocaleTexts& texts) const;
    std::optional<std::string> info(const LocaleTexts& texts, const std::string& slug) const;
    std::string notFound(const LocaleTexts& texts) const;
    // The page at "/": the locales to choose from.
    std::string chooser() const;
    std::string error500(const std::string& path) const;

  private:
    std::string layout(const LocaleTexts& texts, const std::string& title, const std::string& content) const;
    std::string productList(const LocaleTexts& texts,
                            const std::vector<const Catalogue::Product*>& products) const;

    const ShopData& data_;
};

}  // namespace zelk::demoshop
