// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "demoshop/LocaleTexts.h"

namespace zelk::demoshop {

// The chain's stores (stores.json, or a generated directory of any size) and the store directory
// document the app reads, with day labels, "closed" and holiday names in the asking locale's language.
class StoreDirectory {
  public:
    struct Store {
        std::string id;
        std::string country;
        std::string name;
        std::vector<std::string> address;  // lines
        double latitude = 0;
        double longitude = 0;
        std::string phone;
        std::string weekdays, saturday, sunday;                    // "7-20" or "closed"
        std::optional<std::pair<std::string, std::string>> split;  // Monday to Thursday, Friday
        std::string eves;              // hours on the eves of public holidays, or empty
        std::set<std::string> quirks;  // parts this entry leaves out
    };

    // generatedCount 0 serves the stores of the document; otherwise that many stores spread around the
    // same towns (for benchmarks), all complete.
    static std::unique_ptr<StoreDirectory> load(const nlohmann::ordered_json& document,
                                                std::size_t generatedCount, std::string& error);

    const std::vector<Store>& stores() const { return stores_; }

    // The directory document, built once per locale and kept; gzip-encoded on request.
    const std::string& document(const LocaleTexts& texts, bool gzipped) const;

    // Day label and hours, in the order the directory lists them for the store at that position.
    std::vector<std::pair<std::string, std::string>> openingHours(const Store& store, std::size_t position,
                                                                  const LocaleTexts& texts) const;
    // Holiday entries "name~hours" joined by "|".
    std::string holidayHours(const Store& store, const LocaleTexts& texts) const;

  private:
    std::string buildDocument(const LocaleTexts& texts) const;
    const std::string& hoursText(const std::string& hours, const LocaleTexts& texts) const;

    std::vector<Store> stores_;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> holidayPlans_;
    mutable std::mutex mutex_;
    mutable std::map<std::pair<std::string, bool>, std::string> documents_;
};

}  // namespace zelk::demoshop
