// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace zelk::demoshop {

// Everything the shop says in one locale: menu and screen labels, page texts, department names and the
// words of the store directory. Read once from texts.json; every text a page needs is checked there.
struct LocaleTexts {
    struct InfoPage {
        std::string slug;
        std::string title;
        std::vector<std::string> body;
    };

    std::string code;      // "sv-SE"
    std::string language;  // "sv": picks the product names
    std::string country;   // "SE": the stores of the stores page
    std::string currency;  // "SEK", "EUR", "NOK" or "GBP"
    std::string switcherName;
    std::map<std::string, std::string> menu;                  // products, stores, basket, catalogue, more
    std::vector<std::pair<std::string, std::string>> labels;  // settings document members, in order
    std::vector<InfoPage> moreItems;
    std::map<std::string, std::string> page;
    std::map<std::string, std::pair<std::string, std::string>> categories;  // key -> name, blurb
    std::map<std::string, std::string> dayLabels;                           // monFri, monThu, fri, sat, sun
    std::string holidayEves;
    std::string closed;
    std::map<std::string, std::string> holidays;

    // A page text by key; the key itself if missing (load() makes sure none is).
    const std::string& text(const std::string& key) const;
    std::string categoryName(const std::string& key) const;

    // Reads every locale of texts.json, in document order, resolving "inherits". Absent with an error
    // text when a locale lacks a text the shop needs.
    static std::optional<std::vector<LocaleTexts>> load(const nlohmann::ordered_json& document,
                                                        std::string& error);
};

}  // namespace zelk::demoshop
