// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/CommandRules.h"

namespace zelk {

CommandRules::Action CommandRules::decide(Command command, const State& state) {
    if (command == Command::closeOrQuit) {
        return Action::pass;
    }
    if (state.loading) {
        // The overlay blocks every key as it blocks every click on the app's screen; Escape is the way out
        // of a stalled page.
        return command == Command::escape ? Action::stopLoading : Action::swallow;
    }
    if (command == Command::otherKey) {
        return Action::pass;
    }
    if (state.alertShown) {
        return command == Command::escape ? Action::closeAlert : Action::pass;
    }
    if (command == Command::escape) {
        if (state.menuShown) {
            return Action::closeMenu;
        }
        if (state.searchActive && !state.otherScreenShown) {
            return Action::leaveSearch;
        }
        // The screen shown over this one has its own way back on Escape.
        return Action::pass;
    }
    if (state.menuShown || state.otherScreenShown) {
        return Action::pass;
    }
    switch (command) {
        case Command::find:
            // The search bar already has the keyboard; the key is taken all the same.
            return state.searchActive ? Action::swallow : Action::enterSearch;
        case Command::slash:
            return state.searchActive || state.focusInText ? Action::pass : Action::enterSearch;
        case Command::back:
            return Action::goBack;
        case Command::forward:
            return Action::goForward;
        case Command::reload:
            return Action::reload;
        case Command::zoomIn:
            return Action::zoomIn;
        case Command::zoomOut:
            return Action::zoomOut;
        case Command::zoomReset:
            return Action::zoomReset;
        default:
            return Action::pass;
    }
}

}  // namespace zelk
