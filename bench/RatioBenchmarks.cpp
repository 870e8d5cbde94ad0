// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/RatioBenchmarks.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace zelk::bench {

// Keeps each case's fastest and median CPU time per iteration beside the console output (the single
// measurement when the run was not repeated). CPU time rather than wall time: every case is single-threaded,
// and a case descheduled by the machine's other work loses wall time but hardly any CPU time.
class RatioBenchmarks::Reporter : public benchmark::ConsoleReporter {
  public:
    explicit Reporter(OutputOptions options) : ConsoleReporter(options) {}

    // Prints through the base class first, then picks out the times that ratio() looks up later.
    // The key is function_name, the bare name of the case without the suffixes the console shows,
    // so it matches the names passed to ratio().
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A failed run has no usable time. It leaves no entry here, and runAll() turns the
            // flag into a failing exit code.
            if (endedInError(run)) {
                failed = true;
                continue;
            }
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate &&
                (run.aggregate_name == "min" || run.aggregate_name == "median")) {
                // The time is in the case's own Unit, so the two cases of a ratio must be
                // registered with the same one. "min" exists only for cases registered with
                // ComputeStatistics("min", ...).
                seconds[run.aggregate_name][name] = run.GetAdjustedCPUTime();
                repeated.insert(name);
            } else if (run.run_type == Run::RT_Iteration && !repeated.contains(name)) {
                seconds["min"][name] = seconds["median"][name] = run.GetAdjustedCPUTime();
            }
        }
    }

    std::map<std::string, std::map<std::string, double>> seconds;
    std::set<std::string> repeated;
    bool failed = false;
};

RatioBenchmarks::RatioBenchmarks(int argc, char** argv) : argc_(argc), argv_(argv) {}

double RatioBenchmarks::fastest(const std::vector<double>& times) {
    // times must not be empty, as min_element would then return end().
    return *std::min_element(times.begin(), times.end());
}

bool RatioBenchmarks::runAll() {
    if (!initializeRepeatedRuns(argc_, argv_)) {
        ok_ = false;
        return false;
    }
    // Colour only on a terminal, so that redirected output holds no escape codes.
    Reporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                            : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    seconds_ = std::move(reporter.seconds);
    ok_ = ok_ && !reporter.failed;
    return !reporter.failed;
}

bool RatioBenchmarks::ratio(const char* name, const char* measured, const char* baseline, double limit) {
    // operator[] creates an empty map when nothing was recorded, so a case left out by a filter
    // ends as "not measured" below.
    auto& fastest = seconds_["min"];
    auto& median = seconds_["median"];
    if (!fastest.contains(measured) || !fastest.contains(baseline)) {
        std::printf("%s: not measured\n", name);
        ok_ = false;
        return false;
    }
    const double value = fastest[measured] / fastest[baseline];
    const double medianValue = median[measured] / median[baseline];
    if (limit <= 0) {
        std::printf("%s: %.3f; medians: %.3f\n", name, value, medianValue);
        return true;
    }
    const double allowed = bench::allowed(limit);
    // In short mode a limit of 1.5 allows 1.65: a ratio of 1.60 passes there and is over in a full
    // run.
    const bool within = value <= allowed;
    if (shortMode()) {
        std::printf("%s: %.3f (limit %.2f, %.2f with the short run's margin) %s; medians: %.3f\n", name,
                    value, limit, allowed, within ? "ok" : "OVER", medianValue);
    } else {
        std::printf("%s: %.3f (limit %.2f) %s; medians: %.3f\n", name, value, limit, within ? "ok" : "OVER",
                    medianValue);
    }
    // One ratio over its limit keeps the exit code at 1, whatever later ratios give.
    ok_ = ok_ && within;
    return within;
}

}  // namespace zelk::bench
