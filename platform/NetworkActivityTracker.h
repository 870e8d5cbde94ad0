// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>

#include "platform/NetworkActivity.h"
#include "platform/RunLoop.h"

namespace zelk {

// The network activity state from requests beginning and ending: on at the first begin, off `linger` after
// the last end unless another request begins within that time. Observers hear each change once.
class NetworkActivityTracker : public NetworkActivity {
  public:
    static constexpr RunLoop::Seconds defaultLinger{0.5};

    explicit NetworkActivityTracker(RunLoop& runLoop, RunLoop::Seconds linger = defaultLinger);
    ~NetworkActivityTracker() override;
    NetworkActivityTracker(const NetworkActivityTracker&) = delete;
    NetworkActivityTracker& operator=(const NetworkActivityTracker&) = delete;

    void requestBegan();
    void requestEnded();

    bool networkActivityIndicatorVisible() const override { return visible_; }
    ObserverId addNetworkActivityObserver(Observer observer) override;
    void removeNetworkActivityObserver(ObserverId id) override;

  private:
    void setVisible(bool visible);

    RunLoop& runLoop_;
    RunLoop::Seconds linger_;
    int busy_ = 0;
    bool visible_ = false;
    RunLoop::TimerId offTimer_ = 0;
    std::map<ObserverId, Observer> observers_;
    ObserverId nextObserverId_ = 1;
};

}  // namespace zelk
