#pragma once

#include "platform/ProgressOverlay.h"
#include "tests/fakes/FakeViews.h"

namespace zelk::testing {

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
        ++dismissCount;
        if (log != nullptr) {
            log->events.push_back("overlay.dismiss()");
        }
    }
    bool isShown() const override { return shown; }

    EventLog* log = nullptr;
    bool shown = false;
    int showCount = 0;
    int dismissCount = 0;
};

}  // namespace zelk::testing
