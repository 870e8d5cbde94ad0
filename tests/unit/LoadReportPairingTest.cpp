// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/LoadReportPairing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/fakes/FakeRunLoop.h"

namespace zelk::testing {
namespace {

class RecordingDelegate : public WebViewDelegate {
  public:
    void webViewDidStartLoad() override { reports.push_back("start"); }
    void webViewDidFinishLoad() override { reports.push_back("finish"); }
    void webViewDidFailLoadWithError(const WebViewError& error) override {
        reports.push_back((error.kind == WebViewError::Kind::refused ? "refused: " : "fail: ") +
                          error.description);
    }
    std::vector<std::string> reports;
};

const WebViewError kCancelled{"cancelled", WebViewError::Kind::cancelled};
const WebViewError kRefused{"redirect to file:", WebViewError::Kind::refused};

struct PairingFixture {
    FakeRunLoop runLoop;
    RecordingDelegate delegate;
    int engineStops = 0;
    LoadReportPairing pairing{runLoop, delegate, [this] { ++engineStops; }};

    void failed(const WebViewError& error) {
        pairing.loadFailed(error);
        pairing.loadFinished();  // the engine ends every failure with a finish
    }
};

// What the engine reports, and what the screen hears: one end per start, whatever the engine does.
TEST(LoadReportPairing, EveryStartGetsExactlyOneEnd) {
    struct Case {
        const char* name;
        std::function<void(PairingFixture&)> engine;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"finished",
         [](PairingFixture& f) {
             f.pairing.loadStarted();
             f.pairing.loadFinished();
         },
         {"start", "finish"}},
        {"failed, its finish following",
         [](PairingFixture& f) {
             f.pairing.loadStarted();
             f.failed(WebViewError{"Could not connect"});
         },
         {"start", "fail: Could not connect"}},
        {"replaced by a newer load: the failure is held until the newer start",
         [](PairingFixture& f) {
             f.pairing.loadStarted();
             f.failed(kCancelled);
             f.runLoop.advance(RunLoop::Seconds(0.9));
             f.pairing.loadStarted();
             f.pairing.loadFinished();
         },
         {"start", "start", "fail: cancelled", "finish"}},
        {"cancelled and nothing replaces it: ends after the hold",
         [](PairingFixture& f) {
             f.pairing.loadStarted();
             f.failed(kCancelled);
             f.runLoop.advance(RunLoop::Seconds(0.9));
             EXPECT_EQ(f.delegate.reports.size(), 1u);
             f.runLoop.advance(RunLoop::Seconds(0.1));
         },
         {"start", "fail: cancelled"}},
        {"a refusal is no cancellation: reported at once",
         [](PairingFixture& f) {
             f.pairing.loadStarted();
             f.failed(kRefused);
         },
         {"start", "refused: redirect to file:"}},
        {"ends without a start, a second finish",
         [](PairingFixture& f) {
             f.pairing.loadFinished();
             f.failed(WebViewError{"stray"});
             f.pairing.loadStarted();
             f.pairing.loadFinished();
             f.pairing.loadFinished();
         },
         {"start", "finish"}},
        {"the engine starts anew without ending the load before",
         [](PairingFixture& f) {
             f.pairing.loadStarted();
             f.pairing.loadStarted();
             f.pairing.loadFinished();
         },
         {"start", "start", "fail: the load gave no end report before the next one started", "finish"}},
        {"the engine stops loading without a report: it refused where the load led",
         [](PairingFixture& f) {
             f.pairing.loadStarted();
             f.pairing.stoppedLoading();
             f.runLoop.advance(LoadReportPairing::kStoppedGrace);
         },
         {"start", "refused: the page stopped loading without an end report"}},
        {"a late report within the grace after the engine stopped counts once",
         [](PairingFixture& f) {
             f.pairing.loadStarted();
             f.pairing.stoppedLoading();
             f.pairing.loadFinished();
             f.runLoop.advance(RunLoop::Seconds(5));
         },
         {"start", "finish"}},
        {"the engine stopped, then started its next load within the grace",
         [](PairingFixture& f) {
             f.pairing.loadStarted();
             f.pairing.loadFinished();
             f.pairing.stoppedLoading();
             f.pairing.loadStarted();
             f.runLoop.advance(RunLoop::Seconds(5));
             f.pairing.loadFinished();
         },
         {"start", "finish", "start", "finish"}},
    };
    for (const Case& c : cases) {
        PairingFixture f;
        c.engine(f);
        EXPECT_EQ(f.delegate.reports, c.expected) << c.name;
        EXPECT_EQ(f.pairing.outstandingLoads(), 0u) << c.name;
        EXPECT_EQ(f.engineStops, 0) << c.name;
    }
}

TEST(LoadReportPairing, StopEndsTheLoadAtOnceAndDropsWhatTheEngineSaysOfItLater) {
    PairingFixture f;
    f.pairing.loadStarted();
    f.pairing.stop("stopped by the user");
    EXPECT_EQ(f.delegate.reports, (std::vector<std::string>{"start", "fail: stopped by the user"}));
    EXPECT_EQ(f.engineStops, 1);

    f.failed(kCancelled);
    f.runLoop.advance(RunLoop::Seconds(5));
    f.pairing.stop("again");  // nothing runs: nothing to stop
    EXPECT_EQ(f.delegate.reports.size(), 2u);
    EXPECT_EQ(f.engineStops, 1);

    // The next load pairs as ever.
    f.pairing.loadStarted();
    f.pairing.loadFinished();
    EXPECT_EQ(f.delegate.reports.back(), "finish");
    EXPECT_EQ(f.pairing.outstandingLoads(), 0u);
}

TEST(LoadReportPairing, StopAlsoEndsAHeldFailure) {
    PairingFixture f;
    f.pairing.loadStarted();
    f.failed(kCancelled);
    f.pairing.stop("stopped by the user");
    EXPECT_EQ(f.delegate.reports, (std::vector<std::string>{"start", "fail: cancelled"}));
    f.runLoop.advance(RunLoop::Seconds(5));
    EXPECT_EQ(f.delegate.reports.size(), 2u);
}

TEST(LoadReportPairing, WatchdogEndsALoadThatNeverEndsAndStopsTheEngine) {
    PairingFixture f;
    f.pairing.loadStarted();
    f.runLoop.advance(LoadReportPairing::kWatchdog - RunLoop::Seconds(0.1));
    EXPECT_EQ(f.delegate.reports.size(), 1u);
    f.runLoop.advance(RunLoop::Seconds(0.1));
    EXPECT_EQ(f.delegate.reports,
              (std::vector<std::string>{"start", "fail: no end report within 60 seconds of the start"}));
    EXPECT_EQ(f.engineStops, 1);

    // The engine's own late end of that load is not a second one.
    f.pairing.loadFinished();
    EXPECT_EQ(f.delegate.reports.size(), 2u);

    // A load that ends in time leaves no watchdog behind.
    f.pairing.loadStarted();
    f.pairing.loadFinished();
    f.runLoop.advance(LoadReportPairing::kWatchdog * 2);
    EXPECT_EQ(f.delegate.reports.size(), 4u);
    EXPECT_EQ(f.runLoop.pendingTimers(), 0u);
}

}  // namespace
}  // namespace zelk::testing
