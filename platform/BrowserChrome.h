// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/MapScreenView.h"

namespace zelk {

// The captions of the bottom bar's five buttons (the store map's bar copies them); an absent one shows no
// text.
using BarTitles = MapScreenView::BarTitles;

// What the browser screen shows around and in place of its web view. Where each part sits and how it looks
// is the layout's business; until the screen sets a text, the layout's own text stays.
class BrowserChrome {
  public:
    using MenuChoice = std::function<void(int index)>;

    virtual ~BrowserChrome() = default;

    virtual void setBarTitles(const BarTitles& titles) = 0;
    // The count on the basket button; none hides the badge.
    virtual void setBadgeCount(std::optional<int> count) = 0;

    // The no-connection view's heading and text; absent clears one.
    virtual void setNoConnectionTexts(const std::optional<std::string>& heading,
                                      const std::optional<std::string>& text) = 0;
    // The no-connection view in place of the web view, and back.
    virtual void showNoConnection() = 0;
    virtual void hideNoConnection() = 0;

    // A menu of these buttons in this order, the one at cancelIndex set apart as the way out. chosen runs
    // once the menu has closed, with the index of the button chosen (cancelIndex when it was dismissed).
    // Showing a menu while one is shown replaces it without a choice.
    virtual void showMoreMenu(const std::vector<std::string>& titles, int cancelIndex, MenuChoice chosen) = 0;

    // A short notice that goes by itself.
    virtual void showNotice(const std::string& text) = 0;
};

}  // namespace zelk
