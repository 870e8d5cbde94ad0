// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/LoadReportPairing.h"

#include <utility>

namespace zelk {

// Sits between the engine's load reports and the delegate and keeps starts and ends equal in
// number. Each start raises outstanding_, and endOne() is the one place that lowers it and tells
// the delegate of an end. The flags engineLoading_, swallowFinish_ and discardEngineEnd_ track
// what the engine still owes, and timers step in when it stays silent.
LoadReportPairing::LoadReportPairing(RunLoop& runLoop, WebViewDelegate& delegate,
                                     std::function<void()> stopEngine)
    : runLoop_(runLoop), delegate_(delegate), stopEngine_(std::move(stopEngine)) {}

LoadReportPairing::~LoadReportPairing() {
    cancel(holdTimer_);
    cancel(graceTimer_);
    cancel(watchdogTimer_);
}

void LoadReportPairing::cancel(std::optional<RunLoop::TimerId>& timer) {
    // The handle is cleared as well, so a handle that is set stands for a pending timer.
    if (timer) {
        runLoop_.cancelTimer(*timer);
        timer.reset();
    }
}

void LoadReportPairing::loadStarted() {
    cancel(graceTimer_);
    // The engine went on to a new load without ending the one before.
    const bool previousNeverEnded = engineLoading_ && !discardEngineEnd_;
    engineLoading_ = true;
    ++engineLoadSerial_;
    // Left set by a failure whose finish never came, this flag would swallow the new load's own
    // finish.
    swallowFinish_ = false;
    discardEngineEnd_ = false;
    ++outstanding_;
    armWatchdog();
    delegate_.webViewDidStartLoad();
    // Comes after the new start on purpose: outstanding_ goes 1, 2, 1 and does not touch 0 between
    // the two loads.
    reportHeldFailure();
    if (previousNeverEnded) {
        endOne(WebViewError{"the load gave no end report before the next one started",
                            WebViewError::Kind::cancelled});
    }
}

void LoadReportPairing::loadFinished() {
    if (swallowFinish_) {
        swallowFinish_ = false;
        return;
    }
    if (!engineLoading_) {
        return;
    }
    engineLoading_ = false;
    cancel(graceTimer_);
    if (discardEngineEnd_) {
        discardEngineEnd_ = false;
        return;
    }
    endOne(std::nullopt);
}

void LoadReportPairing::loadFailed(const WebViewError& error) {
    if (!engineLoading_) {
        return;
    }
    engineLoading_ = false;
    swallowFinish_ = true;
    cancel(graceTimer_);
    if (discardEngineEnd_) {
        discardEngineEnd_ = false;
        return;
    }
    if (error.kind == WebViewError::Kind::cancelled && !heldFailure_) {
        heldFailure_ = error;
        holdTimer_ = runLoop_.scheduleTimer(kReplacedHold, [this] {
            holdTimer_.reset();
            reportHeldFailure();
        });
        return;
    }
    endOne(error);
}

void LoadReportPairing::stoppedLoading() {
    if (!engineLoading_) {
        return;
    }
    cancel(graceTimer_);
    // Remembers which load stopped. Should load 4 have begun by the time the timer of load 3
    // fires, the numbers differ and load 4 is left running.
    const std::uint64_t serial = engineLoadSerial_;
    graceTimer_ = runLoop_.scheduleTimer(kStoppedGrace, [this, serial] {
        graceTimer_.reset();
        if (!engineLoading_ || engineLoadSerial_ != serial) {
            return;
        }
        engineLoading_ = false;
        if (discardEngineEnd_) {
            discardEngineEnd_ = false;
            return;
        }
        // A failure to reach the page has a report of its own; the engine drops a load silently when it
        // refuses where the load led (a redirect to a file: URL).
        endOne(WebViewError{"the page stopped loading without an end report", WebViewError::Kind::refused});
    });
}

void LoadReportPairing::stop(const std::string& description) {
    if (outstanding_ == 0) {
        return;
    }
    if (engineLoading_) {
        // Has to be set before stopEngine_ runs below, since the engine may report its end within
        // that call.
        discardEngineEnd_ = true;
    }
    cancel(graceTimer_);
    endAll(WebViewError{description, WebViewError::Kind::stopped});
    if (stopEngine_) {
        stopEngine_();
    }
}

void LoadReportPairing::abandon(const WebViewError& failure) {
    if (engineLoading_) {
        discardEngineEnd_ = true;
    }
    cancel(graceTimer_);
    endAll(failure);
}

void LoadReportPairing::armWatchdog() {
    // Each start replaces the timer, so the 60 seconds count from the newest one.
    cancel(watchdogTimer_);
    watchdogTimer_ = runLoop_.scheduleTimer(kWatchdog, [this] {
        watchdogTimer_.reset();
        if (outstanding_ == 0) {
            return;
        }
        if (engineLoading_) {
            discardEngineEnd_ = true;
        }
        cancel(graceTimer_);
        endAll(WebViewError{"no end report within 60 seconds of the start", WebViewError::Kind::failed});
        if (stopEngine_) {
            stopEngine_();
        }
    });
}

void LoadReportPairing::reportHeldFailure() {
    cancel(holdTimer_);
    if (!heldFailure_) {
        return;
    }
    // Taken out and cleared before the report, so a delegate that calls back in does not get the
    // same failure twice.
    const WebViewError failure = std::move(*heldFailure_);
    heldFailure_.reset();
    endOne(failure);
}

void LoadReportPairing::endAll(const WebViewError& failure) {
    // A held failure goes out first with its own error; the loads that remain get the given one.
    reportHeldFailure();
    while (outstanding_ > 0) {
        endOne(failure);
    }
}

void LoadReportPairing::endOne(const std::optional<WebViewError>& failure) {
    if (outstanding_ == 0) {
        return;
    }
    // Counter and watchdog are settled before the delegate is told, so a load started from its
    // callback keeps the timer it arms.
    if (--outstanding_ == 0) {
        cancel(watchdogTimer_);
    }
    if (failure) {
        delegate_.webViewDidFailLoadWithError(*failure);
    } else {
        delegate_.webViewDidFinishLoad();
    }
}

}  // namespace zelk
