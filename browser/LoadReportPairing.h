// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/RunLoop.h"
#include "platform/WebView.h"

namespace zelk {

// Turns the web engine's load reports into paired ones: every start reported to the delegate gets exactly
// one end report, whatever the engine does.
//
// - The engine follows a failure with a finish of the same load: that finish is no second end.
// - A load that a newer one replaces fails as cancelled just before the newer one starts. That failure is
//   held back until the newer start has been reported (or for kReplacedHold when none comes), so that the
//   delegate sees two overlapping loads rather than a moment with none running, which would flash the
//   no-connection view.
// - A load whose end the engine never reports still ends: when the engine says it stopped loading (after
//   kStoppedGrace, in which a late report may still come; as refused, since the engine drops a load
//   without a report when it refuses where the load led), when the engine starts its next load, and at
//   the latest kWatchdog after its start, when the web view is also told to stop.
// - stop() ends the running loads at once as failed; what the engine reports of them afterwards is dropped.
//
// Ends with no load running are dropped. Everything runs on the main thread.
class LoadReportPairing {
  public:
    static constexpr RunLoop::Seconds kReplacedHold{1.0};
    static constexpr RunLoop::Seconds kStoppedGrace{0.5};
    static constexpr RunLoop::Seconds kWatchdog{60.0};

    // stopEngine asks the web view to stop its load; it may report on the spot or never.
    LoadReportPairing(RunLoop& runLoop, WebViewDelegate& delegate, std::function<void()> stopEngine);
    ~LoadReportPairing();
    LoadReportPairing(const LoadReportPairing&) = delete;
    LoadReportPairing& operator=(const LoadReportPairing&) = delete;

    // The engine's reports.
    void loadStarted();
    void loadFinished();
    void loadFailed(const WebViewError& error);
    void stoppedLoading();

    // Ends every running load as stopped with this description, and stops the engine's load.
    void stop(const std::string& description);
    // Ends every running load with this failure, the engine's load included: the engine can no longer
    // report it (its process ended). What it reports of it afterwards is dropped.
    void abandon(const WebViewError& failure);

    // Starts reported whose end has not been reported yet.
    unsigned outstandingLoads() const { return outstanding_; }

  private:
    void endOne(const std::optional<WebViewError>& failure);
    void endAll(const WebViewError& failure);
    void reportHeldFailure();
    void cancel(std::optional<RunLoop::TimerId>& timer);
    void armWatchdog();

    RunLoop& runLoop_;
    WebViewDelegate& delegate_;
    std::function<void()> stopEngine_;

    unsigned outstanding_ = 0;
    // The engine has started a load and not yet reported its end.
    bool engineLoading_ = false;
    // Counts the engine's starts, so that a check scheduled for one load does not end the next.
    std::uint64_t engineLoadSerial_ = 0;
    // The engine's next finish belongs to a failure already reported.
    bool swallowFinish_ = false;
    // The engine's load was already ended here (stopped or given up): its own end is dropped.
    bool discardEngineEnd_ = false;
    std::optional<WebViewError> heldFailure_;
    std::optional<RunLoop::TimerId> holdTimer_;
    std::optional<RunLoop::TimerId> graceTimer_;
    std::optional<RunLoop::TimerId> watchdogTimer_;
};

}  // namespace zelk
