#pragma once

#include <optional>
#include <string>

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

    virtual ~MapScreenView() = default;
    virtual void setBarTitles(const BarTitles& titles) = 0;
    // The basket badge with that text, or none.
    virtual void setBasketBadge(const std::optional<std::string>& text) = 0;
};

}  // namespace zelk
