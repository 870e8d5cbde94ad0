// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RequestQueue.h"

#include <utility>

namespace zelk {

RequestQueue::RequestQueue(RunLoop& runLoop, std::size_t limit) : runLoop_(runLoop), limit_(limit) {}

RequestQueue::~RequestQueue() {
    if (pump_) {
        runLoop_.cancelTimer(pump_);
    }
}

RequestQueue::Ticket RequestQueue::add(Start start) {
    const Ticket ticket = nextTicket_++;
    waiting_.push_back({ticket, std::move(start)});
    // A timer rather than a post, so that a queue destroyed first can take it back.
    if (!pump_) {
        pump_ = runLoop_.scheduleTimer(RunLoop::Seconds(0), [this] {
            pump_ = 0;
            startWaiting();
        });
    }
    return ticket;
}

void RequestQueue::finished(Ticket ticket) {
    if (running_.erase(ticket)) {
        startWaiting();
    }
}

void RequestQueue::startWaiting() {
    while (!waiting_.empty() && running_.size() < limit_) {
        Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        running_.insert(next.ticket);
        next.start(next.ticket);
    }
}

}  // namespace zelk
