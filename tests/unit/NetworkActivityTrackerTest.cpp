// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "platform/NetworkActivityTracker.h"
#include "tests/fakes/FakeRunLoop.h"

namespace zelk {
namespace {

using Seconds = RunLoop::Seconds;

// The tests drive a tracker with begin and end calls and move time by hand on a fake run loop, so
// the half-second delay before the indicator goes off is checked without waiting. The fixture's
// observer appends each reported change to a list, which shows flicker or repeated reports that a
// look at the current state would miss.
class NetworkActivityTrackerTest : public ::testing::Test {
  protected:
    NetworkActivityTrackerTest() {
        // Registering reports nothing by itself: the lists expected below start with true, not
        // with an initial false.
        tracker.addNetworkActivityObserver([this](bool visible) { changes.push_back(visible); });
    }

    testing::FakeRunLoop runLoop;
    // Members are initialised in declaration order, so runLoop must stay above the tracker that is
    // built from it.
    NetworkActivityTracker tracker{runLoop};
    std::vector<bool> changes;
};

TEST_F(NetworkActivityTrackerTest, OnWhileARequestRunsAndOffHalfASecondAfterItEnds) {
    EXPECT_FALSE(tracker.networkActivityIndicatorVisible());
    tracker.requestBegan();
    EXPECT_TRUE(tracker.networkActivityIndicatorVisible());
    runLoop.advance(Seconds(5));
    tracker.requestEnded();
    // The delay runs from the end of the request, not its start: at 0.49 s the indicator is still
    // on, and the next 0.01 s completes the half second.
    runLoop.advance(Seconds(0.49));
    EXPECT_TRUE(tracker.networkActivityIndicatorVisible());
    runLoop.advance(Seconds(0.01));
    EXPECT_FALSE(tracker.networkActivityIndicatorVisible());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(NetworkActivityTrackerTest, OverlappingAndFollowOnRequestsKeepItOnWithoutFlicker) {
    tracker.requestBegan();
    tracker.requestBegan();
    // Two begins and one end leave one request running, so no switch-off may happen in the two
    // seconds that follow.
    tracker.requestEnded();
    runLoop.advance(Seconds(2));
    EXPECT_TRUE(tracker.networkActivityIndicatorVisible()) << "one request still runs";
    tracker.requestEnded();
    runLoop.advance(Seconds(0.3));
    // Counted from the start, the last end was at 2.0 s, so the indicator was due to go off at 2.5
    // s. This begin at 2.3 s cancels that; the next end at 2.6 s moves it to 3.1 s.
    tracker.requestBegan();  // within the half second: stays on
    runLoop.advance(Seconds(0.3));
    tracker.requestEnded();
    runLoop.advance(Seconds(0.4));
    EXPECT_TRUE(tracker.networkActivityIndicatorVisible()) << "the half second counts from the last end";
    runLoop.advance(Seconds(0.1));
    EXPECT_FALSE(tracker.networkActivityIndicatorVisible());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));

    // An end without a begin changes nothing.
    tracker.requestEnded();
    runLoop.advance(Seconds(1));
    // If the stray end had taken a count to -1, this begin would only bring it back to 0 and the
    // third change would not be reported.
    tracker.requestBegan();
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
}

TEST_F(NetworkActivityTrackerTest, AnObserverMayRemoveItselfWhileBeingTold) {
    int calls = 0;
    NetworkActivity::ObserverId self = 0;
    // The lambda captures self by reference because the id exists only once this call has
    // returned; no request may begin before that.
    self = tracker.addNetworkActivityObserver([&](bool) {
        ++calls;
        tracker.removeNetworkActivityObserver(self);
    });
    tracker.requestBegan();
    tracker.requestEnded();
    runLoop.advance(Seconds(1));
    EXPECT_EQ(calls, 1);
    // The fixture's observer still gets both changes, so the removal during the first report costs
    // the others nothing.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace zelk
