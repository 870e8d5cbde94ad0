// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <glib.h>

#include <cstdint>
#include <map>

#include "platform/SyncTickMeter.h"

namespace zelk {

// The main thread's CPU time (CLOCK_THREAD_CPUTIME_ID, so other processes' load does not count) of every
// sync tick, one line per tick on standard output:
//
//     sync tick cpu us: synchronous 12.3 completion 20.4 span 48.9
//
// - synchronous: from the tick's start until its script is handed to the page;
// - completion: from the moment the main loop woke up for the page's answer until the tick's last step,
//   so that the engine's own work on the answer before it reaches the screen counts too (and so does
//   whatever else that main-loop turn dispatched before it);
// - span: all the main thread's CPU time from the tick's start to its end, whatever ran in between.
//
// It replaces the default main context's poll function to note the CPU time at each wake-up; make one only
// when the report is wanted, on the main thread, and keep it until the main loop ends.
class GLibSyncTickMeter : public SyncTickMeter {
  public:
    GLibSyncTickMeter();
    ~GLibSyncTickMeter() override;
    GLibSyncTickMeter(const GLibSyncTickMeter&) = delete;
    GLibSyncTickMeter& operator=(const GLibSyncTickMeter&) = delete;

    Tick tickStarted() override;
    void tickHandedOver(Tick tick) override;
    void tickFinished(Tick tick) override;

    // CPU time the calling thread has used, in nanoseconds.
    static std::int64_t threadCpuTime();

  private:
    struct Marks {
        std::int64_t started = 0;
        std::int64_t handedOver = -1;
    };
    static gint pollAndNoteWakeUp(GPollFD* fds, guint count, gint timeout);
    void report(const Marks& marks, std::int64_t completionStart, std::int64_t finished);

    GPollFunc previousPoll_;
    std::map<Tick, Marks> running_;
    Tick nextTick_ = 1;
};

}  // namespace zelk
