// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <any>
#include <string>

namespace zelk {

// The upright orientation, the only one the screens support.
inline constexpr int kInterfaceOrientationPortrait = 1;

// Base of the screens, so that a transition can hand its destination to the screen that starts it.
class ViewController {
  public:
    virtual ~ViewController() = default;
};

// A navigation container (a stack of screens) presented over another screen.
class NavigationContainer {
  public:
    virtual ~NavigationContainer() = default;
    virtual ViewController* topViewController() const = 0;
    virtual void pushViewControllerAnimated(ViewController& screen, bool animated) = 0;
    virtual void popViewControllerAnimated(bool animated) = 0;
};

// A screen transition about to run: its identifier, and its destination (a navigation container whose top
// screen is the new screen, or the new screen itself).
struct StoryboardSegue {
    std::string identifier;
    NavigationContainer* destinationNavigation = nullptr;
    ViewController* destination = nullptr;
};

// What the platform does for a screen: start a transition of the layout (it builds the destination, calls
// the screen's prepareForSegue and shows it) and dismiss what the screen presents.
class ScreenHost {
  public:
    virtual ~ScreenHost() = default;
    virtual void performSegueWithIdentifier(const std::string& identifier, const std::any& sender) = 0;
    virtual void dismissViewControllerAnimated(bool animated) = 0;
};

}  // namespace zelk
