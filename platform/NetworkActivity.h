// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>

namespace zelk {

// Whether the app's HTTP requests are running, for the network activity indicator the window shows.
class NetworkActivity {
  public:
    using ObserverId = std::uint64_t;
    using Observer = std::function<void(bool visible)>;

    virtual ~NetworkActivity() = default;

    // On while any request runs (queued ones included); off 0.5 s after the last one ends, unless another
    // request starts within that time.
    virtual bool networkActivityIndicatorVisible() const = 0;

    // Observers run on the main thread each time the state changes.
    virtual ObserverId addNetworkActivityObserver(Observer observer) = 0;
    virtual void removeNetworkActivityObserver(ObserverId id) = 0;
};

}  // namespace zelk
