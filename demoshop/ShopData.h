// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "demoshop/Catalogue.h"
#include "demoshop/LocaleTexts.h"
#include "demoshop/StoreDirectory.h"

namespace zelk::demoshop {

// Everything the shop serves, read once from its data folder: texts.json, catalogue.json,
// stores.json, the page templates in templates/ and the files of static/.
class ShopData {
  public:
    struct StaticFile {
        std::string contentType;
        std::string bytes;
    };

    // Absent with an error text when a file is missing or does not hold what the shop needs.
    static std::unique_ptr<ShopData> load(const std::string& directory, std::size_t generatedStores,
                                          std::string& error);

    const std::vector<LocaleTexts>& locales() const { return locales_; }
    const LocaleTexts* locale(const std::string& code) const;
    const Catalogue& catalogue() const { return *catalogue_; }
    const StoreDirectory& stores() const { return *stores_; }
    const std::string& layoutTemplate() const { return layout_; }
    const std::string& error500Template() const { return error500_; }
    // The script that every page carries when the shop runs with its test hooks (--test-hooks); empty
    // otherwise.
    const std::string& testHooksScript() const { return testHooksEnabled_ ? testHooks_ : kNone; }
    void enableTestHooks(bool enabled) { testHooksEnabled_ = enabled; }
    bool hasTestHooks() const { return hasTestHooks_; }
    // A file of static/ by its name; only the files found there at start are ever served.
    const StaticFile* staticFile(const std::string& name) const;

  private:
    std::vector<LocaleTexts> locales_;
    std::unique_ptr<Catalogue> catalogue_;
    std::unique_ptr<StoreDirectory> stores_;
    std::string layout_;
    std::string error500_;
    std::string testHooks_;
    bool testHooksEnabled_ = false;
    bool hasTestHooks_ = false;
    static inline const std::string kNone;
    std::map<std::string, StaticFile> staticFiles_;
};

}  // namespace zelk::demoshop
