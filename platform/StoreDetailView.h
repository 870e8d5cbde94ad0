// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace zelk {

// The store detail screen's views. The hours come as two columns whose lines belong together (row i of
// dayNamesColumn beside row i of openingTimesColumn); keeping them aligned is the layout's business.
class StoreDetailView {
  public:
    // What each view shows; an absent text leaves its view empty.
    struct Texts {
        std::optional<std::string> nameField;
        std::optional<std::string> addressField;
        std::optional<std::string> holidayOpeningTimesField;
        std::optional<std::string> openingTimesColumn;
        std::optional<std::string> dayNamesColumn;
        std::optional<std::string> telephoneField;
        // Captions.
        std::optional<std::string> backButton;
        std::optional<std::string> telephoneLabel;
        std::optional<std::string> holidayHoursLabel;
        // "Open now · closes 19:00", when the hours say so for certain.
        std::optional<std::string> openStatus;
        // Whether the telephone number can be called and the way to the store asked for.
        bool canCall = false;
        bool canShowDirections = false;
        bool operator==(const Texts&) const = default;
    };

    virtual ~StoreDetailView() = default;
    virtual void show(const Texts& texts) = 0;
};

}  // namespace zelk
