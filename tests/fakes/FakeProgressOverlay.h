// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ProgressOverlay.h"
#include "tests/fakes/FakeViews.h"

namespace zelk::testing {

// Remembers whether the overlay is up and counts calls to show and dismiss, even repeated ones.
// With a log set, both also add an event, so their order can be checked against other fakes
// sharing it.
class FakeProgressOverlay : public ProgressOverlay {
  public:
    void show() override {
        shown = true;
        ++showCount;
        if (log != nullptr) {
            log->events.push_back("overlay.show()");
        }
    }
    void dismiss() override {
        shown = false;
        // The next show has no Stop action unless showStopButton() is called again.
        stop = nullptr;
        ++dismissCount;
        if (log != nullptr) {
            log->events.push_back("overlay.dismiss()");
        }
    }
    bool isShown() const override { return shown; }
    void showStopButton(std::function<void()> stop) override { this->stop = std::move(stop); }

    EventLog* log = nullptr;
    bool shown = false;
    int showCount = 0;
    int dismissCount = 0;
    // The Stop control's action while it is shown.
    std::function<void()> stop;
};

}  // namespace zelk::testing
