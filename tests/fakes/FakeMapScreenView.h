// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/MapScreenView.h"
#include "platform/StoreDetailView.h"

namespace zelk::testing {

// The map screen's bar as last set.
class FakeMapScreenView : public MapScreenView {
  public:
    void setBarTitles(const BarTitles& titles) override {
        this->titles = titles;
        ++titleChanges;
    }
    void setBasketBadge(const std::optional<std::string>& text) override { badge = text; }
    void showNearestStores(const std::vector<NearestStore>& stores) override { nearest = stores; }
    void setCanCentreOnUser(bool can) override { canCentreOnUser = can; }

    BarTitles titles;
    std::vector<NearestStore> nearest;
    bool canCentreOnUser = false;
    int titleChanges = 0;
    std::optional<std::string> badge;
};

// Every set of texts the detail screen showed, in order.
class FakeStoreDetailView : public StoreDetailView {
  public:
    void show(const Texts& texts) override { shown.push_back(texts); }
    std::vector<Texts> shown;
};

}  // namespace zelk::testing
