// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace zelk {

// Measures what sync ticks cost the main thread, for the start-up benchmark. The browser screen marks each
// tick's start, the moment it has handed its script to the page, and the end of its completion; the meter
// decides what to make of them. A screen without a meter measures nothing.
class SyncTickMeter {
  public:
    using Tick = std::uint64_t;

    virtual ~SyncTickMeter() = default;
    virtual Tick tickStarted() = 0;
    virtual void tickHandedOver(Tick tick) = 0;
    virtual void tickFinished(Tick tick) = 0;
};

}  // namespace zelk
