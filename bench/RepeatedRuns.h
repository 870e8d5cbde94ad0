// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::bench {

// The test suite runs every benchmark program once in its short mode: ZELK_BENCH_SHORT=1 in the
// environment (set by the "bench" tests of bench/CMakeLists.txt).
inline bool shortMode() {
    const char* value = std::getenv("ZELK_BENCH_SHORT");
    return value && *value && std::string_view(value) != "0";
}

// Short runs scatter more with the machine's other work. Measured on the development machine (15
// processors): idle, the short run's ratios stay within 2 % of the full run's; with twice as many busy
// processes as processors they stayed within 5 % over six runs. A 10 % margin keeps such noise from
// failing the suite, while a change that really crosses a limit still does.
inline constexpr double kShortModeMargin = 0.10;

// The most a figure may be: its limit, plus the margin in short mode.
inline double allowed(double limit) {
    return shortMode() ? limit * (1 + kShortModeMargin) : limit;
}

// Initializes Google Benchmark with every benchmark repeated 10 times (5 of at least 0.1 s in short mode),
// interleaved at random, and only the aggregates reported, unless the command line says otherwise (later
// flags win), so that a drift in the machine's load falls on both sides of a ratio. False for an unknown
// flag.
inline bool initializeRepeatedRuns(int argc, char** argv) {
    static std::vector<std::string> defaults;
    defaults = {"--benchmark_enable_random_interleaving=true", "--benchmark_report_aggregates_only=true"};
    if (shortMode()) {
        defaults.insert(defaults.end(), {"--benchmark_repetitions=5", "--benchmark_min_time=0.1"});
    } else {
        defaults.push_back("--benchmark_repetitions=10");
    }
    static std::vector<char*> arguments;
    arguments = {argv[0]};
    for (std::string& flag : defaults) {
        arguments.push_back(flag.data());
    }
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    return !benchmark::ReportUnrecognizedArguments(count, arguments.data());
}

// Whether a reported run ended in an error (State::SkipWithError). Google Benchmark 1.8 replaced the
// run's error flag with the reason it was skipped, where a run skipped with only a message is no error.
template <typename Run>
bool endedInError(const Run& run) {
    if constexpr (requires { run.error_occurred; }) {
        return run.error_occurred;
    } else {
        return run.skipped == decltype(run.skipped)::SkippedWithError;
    }
}

}  // namespace zelk::bench
