#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace zelk::bench {

// Initializes Google Benchmark with every benchmark repeated 10 times, interleaved at random, and only the
// aggregates reported, unless the command line says otherwise (later flags win), so that a drift in the
// machine's load falls on both sides of a ratio. False for an unknown flag.
inline bool initializeRepeatedRuns(int argc, char** argv) {
    static std::string defaults[] = {"--benchmark_repetitions=10",
                                     "--benchmark_enable_random_interleaving=true",
                                     "--benchmark_report_aggregates_only=true"};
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

}  // namespace zelk::bench
