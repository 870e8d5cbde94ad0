// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/glib/GLibSyncTickMeter.h"

#include <cstdio>
#include <ctime>

namespace zelk {

namespace {

// Written and read on the main thread only, which alone iterates the default main context.
GPollFunc wrappedPoll = nullptr;
std::int64_t cpuAtWakeUp = 0;

}  // namespace

GLibSyncTickMeter::GLibSyncTickMeter() : previousPoll_(g_main_context_get_poll_func(nullptr)) {
    wrappedPoll = previousPoll_;
    g_main_context_set_poll_func(nullptr, &GLibSyncTickMeter::pollAndNoteWakeUp);
}

GLibSyncTickMeter::~GLibSyncTickMeter() {
    g_main_context_set_poll_func(nullptr, previousPoll_);
    wrappedPoll = nullptr;
}

std::int64_t GLibSyncTickMeter::threadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

gint GLibSyncTickMeter::pollAndNoteWakeUp(GPollFD* fds, guint count, gint timeout) {
    const gint result = wrappedPoll(fds, count, timeout);
    cpuAtWakeUp = threadCpuTime();
    return result;
}

SyncTickMeter::Tick GLibSyncTickMeter::tickStarted() {
    const Tick tick = nextTick_++;
    running_[tick].started = threadCpuTime();
    return tick;
}

void GLibSyncTickMeter::tickHandedOver(Tick tick) {
    const std::int64_t now = threadCpuTime();
    if (auto found = running_.find(tick); found != running_.end()) {
        found->second.handedOver = now;
    }
}

void GLibSyncTickMeter::tickFinished(Tick tick) {
    const std::int64_t now = threadCpuTime();
    const auto found = running_.find(tick);
    if (found == running_.end()) {
        return;
    }
    const Marks marks = found->second;
    running_.erase(found);
    if (marks.handedOver < 0) {
        // Finished before it was handed over: there was no page to ask, all of it ran at once.
        report(Marks{marks.started, now}, now, now);
        return;
    }
    // A completion that ran in the turn of its own tick starts where the tick handed over.
    report(marks, cpuAtWakeUp > marks.handedOver ? cpuAtWakeUp : marks.handedOver, now);
}

void GLibSyncTickMeter::report(const Marks& marks, std::int64_t completionStart, std::int64_t finished) {
    const auto micros = [](std::int64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1000.0; };
    std::printf("sync tick cpu us: synchronous %.1f completion %.1f span %.1f\n",
                micros(marks.handedOver - marks.started), micros(finished - completionStart),
                micros(finished - marks.started));
    std::fflush(stdout);
}

}  // namespace zelk
