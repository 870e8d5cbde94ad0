// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/NetworkActivityTracker.h"

#include <utility>

namespace zelk {

// Counts running requests and derives one visible flag from the count: a begin raises it at once,
// while the last end only starts a one-shot timer that lowers it. A timer id of 0 means that no
// switch-off is pending.
NetworkActivityTracker::NetworkActivityTracker(RunLoop& runLoop, RunLoop::Seconds linger)
    : runLoop_(runLoop), linger_(linger) {}

NetworkActivityTracker::~NetworkActivityTracker() {
    // The pending action captures this, so it must not outlive the tracker.
    if (offTimer_) {
        runLoop_.cancelTimer(offTimer_);
    }
}

void NetworkActivityTracker::requestBegan() {
    ++busy_;
    if (offTimer_) {
        runLoop_.cancelTimer(std::exchange(offTimer_, 0));
    }
    setVisible(true);
}

void NetworkActivityTracker::requestEnded() {
    // An end without a begin leaves the count at 0; with two running, the first end only takes it
    // to 1.
    if (busy_ == 0 || --busy_ > 0) {
        return;
    }
    offTimer_ = runLoop_.scheduleTimer(linger_, [this] {
        offTimer_ = 0;
        setVisible(false);
    });
}

void NetworkActivityTracker::setVisible(bool visible) {
    if (visible_ == visible) {
        return;
    }
    visible_ = visible;
    // Copied, so that an observer may remove itself or another one while they are told.
    const auto observers = observers_;
    for (const auto& [id, observer] : observers) {
        // Skips an observer that an earlier one removed during this round.
        if (observers_.count(id)) {
            observer(visible);
        }
    }
}

NetworkActivity::ObserverId NetworkActivityTracker::addNetworkActivityObserver(Observer observer) {
    const ObserverId id = nextObserverId_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void NetworkActivityTracker::removeNetworkActivityObserver(ObserverId id) {
    observers_.erase(id);
}

}  // namespace zelk
