// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zelk {

// Which keyboard command may act in the window's state of the moment, and what it does there. The window
// maps its keys and the mouse's back and forward buttons to these commands; what a command does is told
// by the action it gets back.
class CommandRules {
  public:
    enum class Command {
        escape,
        // Ctrl+F: search mode, as a tap on the decorative field.
        find,
        // "/" that no widget took (the page may use it itself).
        slash,
        back,
        forward,
        // Ctrl+R or F5; Ctrl+plus, Ctrl+minus and Ctrl+0 on the page's zoom.
        reload,
        zoomIn,
        zoomOut,
        zoomReset,
        // Ctrl+W and Ctrl+Q: closing the window and quitting belong to the desktop, like the window's
        // buttons, and no state of the app's screen holds them back.
        closeOrQuit,
        // Any other key.
        otherKey,
    };

    enum class Action {
        // The key goes on to the widgets as if nothing had seen it.
        pass,
        // The key is taken and does nothing.
        swallow,
        enterSearch,
        leaveSearch,
        goBack,
        goForward,
        reload,
        zoomIn,
        zoomOut,
        zoomReset,
        stopLoading,
        closeAlert,
        closeMenu,
    };

    struct State {
        // A page loads behind the progress overlay, which blocks every input to the app's screen.
        bool loading = false;
        bool alertShown = false;
        bool menuShown = false;
        // Another screen (the store locator) is shown over the browser screen.
        bool otherScreenShown = false;
        bool searchActive = false;
        // The keyboard focus is in an editable text.
        bool focusInText = false;
    };

    static Action decide(Command command, const State& state);
};

}  // namespace zelk
