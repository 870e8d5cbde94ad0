// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <set>

#include "platform/RunLoop.h"

namespace zelk {

// Lets at most `limit` requests run at once; the others wait and start in the order they were added.
// A request starts from the run loop, never inside add(), and counts as running until finished() is called
// with its ticket. Destroying the queue drops the requests that have not started.
class RequestQueue {
  public:
    using Ticket = std::uint64_t;
    using Start = std::function<void(Ticket)>;

    RequestQueue(RunLoop& runLoop, std::size_t limit);
    ~RequestQueue();
    RequestQueue(const RequestQueue&) = delete;
    RequestQueue& operator=(const RequestQueue&) = delete;

    Ticket add(Start start);
    // The request of ticket has ended; a waiting one takes its place at once. Unknown tickets are ignored.
    void finished(Ticket ticket);

    std::size_t runningCount() const { return running_.size(); }
    std::size_t waitingCount() const { return waiting_.size(); }

  private:
    struct Waiting {
        Ticket ticket;
        Start start;
    };
    void startWaiting();

    RunLoop& runLoop_;
    std::size_t limit_;
    std::deque<Waiting> waiting_;
    std::set<Ticket> running_;
    Ticket nextTicket_ = 1;
    RunLoop::TimerId pump_ = 0;
};

}  // namespace zelk
