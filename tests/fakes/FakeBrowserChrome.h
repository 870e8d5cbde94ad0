// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/BrowserChrome.h"
#include "tests/fakes/FakeViews.h"

namespace zelk::testing {

// Records what the browser screen shows; choose() plays the user's choice in the more menu.
class FakeBrowserChrome : public BrowserChrome {
  public:
    // The count grows even when the titles are the same as before, so a test can tell a repeated
    // update from none.
    void setBarTitles(const BarTitles& titles) override {
        barTitles = titles;
        ++barTitlesCount;
    }
    void setBadgeCount(std::optional<int> count) override {
        badgeCount = count;
        ++badgeCountCalls;
    }
    // An absent value replaces the layout's text too, so afterwards heading and text hold exactly
    // what the screen passed last.
    void setNoConnectionTexts(const std::optional<std::string>& newHeading,
                              const std::optional<std::string>& newText) override {
        heading = newHeading;
        text = newText;
    }
    // Showing and hiding also go to the event log, which keeps their order relative to other
    // events recorded there; the flag alone tells only the last state.
    void showNoConnection() override {
        noConnectionShown = true;
        record("chrome.showNoConnection()");
    }
    void hideNoConnection() override {
        noConnectionShown = false;
        record("chrome.hideNoConnection()");
    }
    // Earlier menus stay in the list, so a test can check each one that was shown.
    void showMoreMenu(const std::vector<std::string>& titles, int cancelIndex, MenuChoice chosen) override {
        menus.push_back(Menu{titles, cancelIndex, std::move(chosen)});
    }
    void showNotice(const std::string& notice) override { notices.push_back(notice); }

    // The user chooses in the last menu shown.
    void choose(int index) {
        // Does nothing before the first menu or when the menu came without a handler. The index is
        // passed on unchecked, and the menu stays, so choosing again calls the same handler again.
        if (!menus.empty() && menus.back().chosen) {
            menus.back().chosen(index);
        }
    }

    struct Menu {
        std::vector<std::string> titles;
        int cancelIndex = -1;
        MenuChoice chosen;
    };

    // Set by the test and not owned; while it is null, events are dropped.
    EventLog* log = nullptr;
    // Absent until the screen sets them: the layout's own texts show.
    std::optional<BarTitles> barTitles;
    int barTitlesCount = 0;
    std::optional<int> badgeCount;
    int badgeCountCalls = 0;
    std::optional<std::string> heading = "heading of the layout";
    std::optional<std::string> text = "text of the layout";
    bool noConnectionShown = false;
    std::vector<Menu> menus;
    std::vector<std::string> notices;

  private:
    void record(const std::string& event) {
        if (log != nullptr) {
            log->events.push_back(event);
        }
    }
};

}  // namespace zelk::testing
