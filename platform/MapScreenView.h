// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zelk {

// The store map screen around its map: its copy of the browser screen's bottom bar. Where the badge sits
// (its left edge on the middle of the basket button) is the layout's business.
class MapScreenView {
  public:
    // The labels of the five bar buttons; an absent one is shown empty.
    struct BarTitles {
        std::optional<std::string> products;
        std::optional<std::string> stores;
        std::optional<std::string> basket;
        std::optional<std::string> catalogue;
        std::optional<std::string> more;
        bool operator==(const BarTitles&) const = default;
    };

    // A row of the list of the stores nearest to the user (or to the map's centre).
    struct NearestStore {
        std::string title;
        std::string distance;  // "850 m", "12 km"
        std::optional<std::string> status;
        bool operator==(const NearestStore&) const = default;
    };

    virtual ~MapScreenView() = default;
    virtual void setBarTitles(const BarTitles& titles) = 0;
    // The basket badge with that text, or none.
    virtual void setBasketBadge(const std::optional<std::string>& text) = 0;
    virtual void showNearestStores(const std::vector<NearestStore>& stores) = 0;
    // Whether "centre on me" can act (the user's position is known).
    virtual void setCanCentreOnUser(bool can) = 0;
};

}  // namespace zelk
