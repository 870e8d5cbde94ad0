// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace zelk {

// One shared full-screen overlay with an activity indicator in a small dark box. Shown with a clear mask
// that swallows every touch on the app's screen without dimming (the window's own controls, which are the
// desktop's, stay usable); shows are not counted: one dismiss ends it.
class ProgressOverlay {
  public:
    virtual ~ProgressOverlay() = default;
    virtual void show() = 0;
    virtual void dismiss() = 0;
    virtual bool isShown() const = 0;
    // A Stop control on the shown overlay, for a load that takes long; stop runs when it is pressed. The
    // next dismiss takes it away.
    virtual void showStopButton(std::function<void()> stop) = 0;
};

}  // namespace zelk
