// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/RequestQueue.h"
#include "tests/fakes/FakeRunLoop.h"

namespace zelk {
namespace {

using testing::FakeRunLoop;

class RequestQueueTest : public ::testing::Test {
  protected:
    // Adds request number `number`; its start records the number and its ticket.
    void add(int number, bool endsAtOnce = false) {
        // With endsAtOnce the start calls back into the queue before it has returned, so the queue
        // must cope with finished() in the middle of starting a request.
        queue->add([this, number, endsAtOnce](RequestQueue::Ticket ticket) {
            started.push_back(number);
            tickets[number] = ticket;
            if (endsAtOnce) {
                queue->finished(ticket);
            }
        });
    }

    // Declared before the queue, which is built on it, so it is destroyed after the queue.
    FakeRunLoop runLoop;
    // Held by pointer so that a test can destroy the queue while the run loop lives on.
    std::unique_ptr<RequestQueue> queue = std::make_unique<RequestQueue>(runLoop, 4);
    std::vector<int> started;
    std::map<int, RequestQueue::Ticket> tickets;
};

TEST_F(RequestQueueTest, AtMostFourRunAndTheOthersStartInOrderAsSlotsFree) {
    for (int number = 0; number < 10; ++number) {
        add(number);
    }
    EXPECT_TRUE(started.empty()) << "nothing starts inside add()";
    runLoop.advance(RunLoop::Seconds(0));
    EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(queue->runningCount(), 4u);
    EXPECT_EQ(queue->waitingCount(), 6u);

    queue->finished(tickets[2]);
    EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3, 4})) << "a freed slot is taken at once";
    // A ticket that already ended, or one never given, frees nothing.
    queue->finished(tickets[2]);
    queue->finished(999);
    EXPECT_EQ(started.size(), 5u);
    EXPECT_EQ(queue->runningCount(), 4u);

    // Requests 0, 1, 3 and 4 are running here. Ending 0 starts 5, ending 1 starts 6, and so on, so
    // each later ticket is recorded before the loop reaches it.
    for (int number : {0, 1, 3, 4, 5, 6, 7, 8, 9}) {
        queue->finished(tickets[number]);
    }
    EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(queue->runningCount(), 0u);
    EXPECT_EQ(queue->waitingCount(), 0u);
}

TEST_F(RequestQueueTest, RequestsThatEndWhileStartingLetAllOthersThroughInOrder) {
    for (int number = 0; number < 6; ++number) {
        // Requests 0 to 4 end inside their own start and only 5 keeps its slot. With four slots, 4
        // and 5 start only if those early ends free theirs.
        add(number, number != 5);
    }
    runLoop.advance(RunLoop::Seconds(0));
    EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(queue->runningCount(), 1u);
}

TEST_F(RequestQueueTest, ADestroyedQueueStartsNothingAfterwards) {
    add(0);
    // A start is still pending on the run loop at this point. It must neither run the request nor
    // leave a timer behind.
    queue.reset();
    runLoop.advance(RunLoop::Seconds(1));
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(runLoop.pendingTimers(), 0u);
}

}  // namespace
}  // namespace zelk
