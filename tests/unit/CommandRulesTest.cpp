// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/CommandRules.h"

#include <gtest/gtest.h>

namespace zelk::testing {
namespace {

using Command = CommandRules::Command;
using Action = CommandRules::Action;
using State = CommandRules::State;

// CommandRules::decide maps a command and the screen's state to one action, and this table fixes
// the answer for chosen pairs. While an alert or the menu is shown, escape closes it and the other
// commands tried pass. With another screen shown, escape passes as well. The table does not hold
// every combination, so a new rule needs rows of its own.
TEST(CommandRules, WhatEachCommandDoesInEachState) {
    const State idle{};
    const State loading{.loading = true};
    const State alert{.alertShown = true};
    const State menu{.menuShown = true};
    const State otherScreen{.otherScreenShown = true};
    // Search sets both flags, and the rows tell them apart. Slash passes in searching and in
    // typing, since both have focusInText. Find is swallowed only in searching, where searchActive
    // is set; from a page's field it still enters search.
    const State searching{.searchActive = true, .focusInText = true};
    const State typing{.focusInText = true};
    // Two rules compete for escape here: loading alone gives stopLoading, searching alone gives
    // leaveSearch. The row for this state expects stopLoading, so loading must be tested before
    // search.
    const State loadingWhileSearching{.loading = true, .searchActive = true};
    struct Case {
        const char* state;
        State values;
        Command command;
        Action action;
    };
    // Loading swallows the commands tried except two: escape, which stops the load, and
    // closeOrQuit, which passes so that it still works during a load. Reload and zoom act in idle
    // and searching alike, are swallowed while loading, and pass when the menu or another screen
    // is in front.
    const Case cases[] = {
        {"idle", idle, Command::escape, Action::pass},
        {"idle", idle, Command::find, Action::enterSearch},
        {"idle", idle, Command::slash, Action::enterSearch},
        {"idle", idle, Command::back, Action::goBack},
        {"idle", idle, Command::forward, Action::goForward},
        {"idle", idle, Command::otherKey, Action::pass},
        {"idle", idle, Command::reload, Action::reload},
        {"idle", idle, Command::zoomIn, Action::zoomIn},
        {"idle", idle, Command::zoomOut, Action::zoomOut},
        {"idle", idle, Command::zoomReset, Action::zoomReset},
        {"loading", loading, Command::reload, Action::swallow},
        {"loading", loading, Command::zoomIn, Action::swallow},
        {"menu", menu, Command::reload, Action::pass},
        {"other screen", otherScreen, Command::zoomIn, Action::pass},
        {"other screen", otherScreen, Command::reload, Action::pass},
        {"searching", searching, Command::reload, Action::reload},
        {"searching", searching, Command::zoomOut, Action::zoomOut},
        {"loading", loading, Command::escape, Action::stopLoading},
        {"loading", loading, Command::find, Action::swallow},
        {"loading", loading, Command::back, Action::swallow},
        {"loading", loading, Command::otherKey, Action::swallow},
        {"loading", loading, Command::closeOrQuit, Action::pass},
        {"alert", alert, Command::closeOrQuit, Action::pass},
        {"loading while searching", loadingWhileSearching, Command::escape, Action::stopLoading},
        {"alert", alert, Command::escape, Action::closeAlert},
        {"alert", alert, Command::find, Action::pass},
        {"alert", alert, Command::back, Action::pass},
        {"menu", menu, Command::escape, Action::closeMenu},
        {"menu", menu, Command::find, Action::pass},
        {"menu", menu, Command::slash, Action::pass},
        {"menu", menu, Command::back, Action::pass},
        {"other screen", otherScreen, Command::escape, Action::pass},
        {"other screen", otherScreen, Command::find, Action::pass},
        {"other screen", otherScreen, Command::forward, Action::pass},
        {"searching", searching, Command::escape, Action::leaveSearch},
        {"searching", searching, Command::find, Action::swallow},
        {"searching", searching, Command::slash, Action::pass},
        {"searching", searching, Command::back, Action::goBack},
        {"typing in a page's field", typing, Command::slash, Action::pass},
        {"typing in a page's field", typing, Command::find, Action::enterSearch},
    };
    for (const Case& c : cases) {
        // The state's label and the command's number name the failing row, and EXPECT lets the
        // remaining rows run.
        EXPECT_EQ(CommandRules::decide(c.command, c.values), c.action)
            << c.state << ", command " << static_cast<int>(c.command);
    }
}

}  // namespace
}  // namespace zelk::testing
