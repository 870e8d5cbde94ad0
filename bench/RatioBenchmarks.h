// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <benchmark/benchmark.h>

#include "bench/RepeatedRuns.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace zelk::bench {

// How every benchmark program here runs its Google Benchmark cases and judges them: each figure is a
// ratio of two cases of the same run (a measured path against a baseline), and the program exits non-zero
// when a ratio is over its limit.
//
//   int main(int argc, char** argv) {
//       zelk::bench::RatioBenchmarks run(argc, argv);
//       if (!run.runAll()) return 1;
//       run.ratio("records / simdjson DOM", "BM_Records", "BM_DomParse", 1.5);
//       return run.exitCode();
//   }
//
// The runs are those of initializeRepeatedRuns (RepeatedRuns.h): 10 repetitions, or 5 short ones with
// ZELK_BENCH_SHORT=1 (the test suite's run), where a ratio fails only when it is more than
// kShortModeMargin over its limit. Ratios compare the fastest repetitions' CPU times.
class RatioBenchmarks {
  public:
    RatioBenchmarks(int argc, char** argv);

    // Runs every registered case; false when the command line was wrong or a case reported an error.
    bool runAll();
    // Prints measured / baseline for the fastest and the median repetitions; the fastest decides, the
    // median shows how much the machine disturbed the run. A limit of 0 only prints.
    bool ratio(const char* name, const char* measured, const char* baseline, double limit);
    int exitCode() const { return ok_ ? 0 : 1; }

    // The least disturbed of the repetitions: on a shared machine the median wanders with the
    // neighbours' load. For ComputeStatistics("min", RatioBenchmarks::fastest).
    static double fastest(const std::vector<double>& times);

  private:
    class Reporter;

    int argc_;
    char** argv_;
    std::map<std::string, std::map<std::string, double>> seconds_;  // statistic -> case -> time
    bool ok_ = true;
};

}  // namespace zelk::bench
