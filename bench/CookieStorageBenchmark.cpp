// SPDX-License-Identifier: GPL-3.0-or-later
// The cookie storage on the sync tick's path, with 500 cookies stored (a shop that sets many):
// - the tick's read of "currentLocale" (readCookieNatively), against a copy of the whole list scanned for
//   the name, which is what a read cost when the storage could only list its cookies;
// - one change from the web view (a document.cookie write reaching the storage), whose file write is
//   coalesced, against the same change written to the file at once;
// - the coalesced write itself, which runs at most once per write delay.
// After the benchmarks the program prints the figures and the ratios, and exits non-zero when the tick's
// read costs more than 50 microseconds.

#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

#include "bench/RepeatedRuns.h"
#include "platform/glib/GLibRunLoop.h"
#include "platform/soup/FileCookieStorage.h"

namespace {

using namespace zelk;

constexpr int kCookieCount = 500;
constexpr double kTickBudgetMicroseconds = 50;

// A private folder for the benchmark's cookie files, removed at exit.
const std::string& folder() {
    static const std::string made = [] {
        char pattern[] = "/tmp/zelk-cookie-bench-XXXXXX";
        return std::string(g_mkdtemp(pattern));
    }();
    return made;
}

// 500 cookies with an expiry on the shop's domains, the shop's own two among them, as a site leaves them.
std::unique_ptr<FileCookieStorage> filledStorage(const std::string& name, RunLoop* runLoop) {
    auto storage = std::make_unique<FileCookieStorage>(folder() + "/" + name, runLoop);
    const std::int64_t expires = std::time(nullptr) + 86400;
    for (int index = 0; index < kCookieCount - 2; ++index) {
        HttpCookie cookie;
        cookie.name = "tracking_" + std::to_string(index);
        cookie.value = std::string(40, static_cast<char>('a' + index % 26));
        cookie.domain = index % 3 ? ".shop.example" : "m.shop.example";
        cookie.expires = expires;
        storage->setCookie(cookie);
        if (index == kCookieCount / 2) {
            cookie.name = "basketCount";
            cookie.value = "3";
            storage->setCookie(cookie);
            cookie.name = "currentLocale";
            cookie.value = "sv-SE";
            storage->setCookie(cookie);
        }
    }
    // An observer, as the browser screen and the web view sync have.
    storage->addChangeObserver(
        [](const HttpCookie& cookie, bool) { benchmark::DoNotOptimize(cookie.name.size()); });
    storage->flush();
    return storage;
}

double fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

GLibRunLoop& runLoop() {
    static GLibRunLoop loop;  // its timers never fire here: nothing iterates the main context
    return loop;
}

void BM_TickCookieRead(benchmark::State& state) {
    auto storage = filledStorage("tick.json", &runLoop());
    for (auto _ : state) {
        auto value = storage->firstCookieNamed("currentLocale");
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_TickCookieRead)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

void BM_TickCookieReadThroughTheList(benchmark::State& state) {
    auto storage = filledStorage("list.json", &runLoop());
    for (auto _ : state) {
        std::optional<std::string> value;
        for (const HttpCookie& cookie : storage->cookies()) {
            if (cookie.name == "currentLocale") {
                value = cookie.value;
                break;
            }
        }
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_TickCookieReadThroughTheList)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

HttpCookie basketCount(std::int64_t count) {
    HttpCookie cookie;
    cookie.name = "basketCount";
    cookie.value = std::to_string(count);
    cookie.domain = ".shop.example";
    cookie.expires = std::time(nullptr) + 86400;
    return cookie;
}

void BM_WebViewCookieChangeCoalesced(benchmark::State& state) {
    auto storage = filledStorage("coalesced.json", &runLoop());
    std::int64_t count = 0;
    for (auto _ : state) {
        storage->setCookie(basketCount(++count));
    }
}
BENCHMARK(BM_WebViewCookieChangeCoalesced)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

void BM_WebViewCookieChangeWrittenAtOnce(benchmark::State& state) {
    auto storage = filledStorage("at-once.json", nullptr);
    std::int64_t count = 0;
    for (auto _ : state) {
        storage->setCookie(basketCount(++count));
    }
}
BENCHMARK(BM_WebViewCookieChangeWrittenAtOnce)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", fastest);

void BM_CoalescedWrite(benchmark::State& state) {
    auto storage = filledStorage("write.json", &runLoop());
    std::int64_t count = 0;
    for (auto _ : state) {
        storage->setCookie(basketCount(++count));
        storage->flush();
    }
}
BENCHMARK(BM_CoalescedWrite)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

// The fastest repetition of each benchmark, in microseconds.
class FastestReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (zelk::bench::endedInError(run)) {
                failed = true;
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
                microseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> microseconds;
    bool failed = false;
};

double figure(FastestReporter& reporter, const char* name) {
    auto found = reporter.microseconds.find(name);
    return found == reporter.microseconds.end() ? -1 : found->second;
}

}  // namespace

int main(int argc, char** argv) {
    if (!zelk::bench::initializeRepeatedRuns(argc, argv)) {
        return 1;
    }
    FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double tick = figure(reporter, "BM_TickCookieRead");
    const double budget = zelk::bench::allowed(kTickBudgetMicroseconds);
    const double list = figure(reporter, "BM_TickCookieReadThroughTheList");
    const double coalesced = figure(reporter, "BM_WebViewCookieChangeCoalesced");
    const double atOnce = figure(reporter, "BM_WebViewCookieChangeWrittenAtOnce");
    const double write = figure(reporter, "BM_CoalescedWrite");
    std::printf("%d cookies stored (fastest of the repetitions, microseconds)\n", kCookieCount);
    std::printf("tick's cookie read: %.3f us (budget %.0f us) %s; through the list: %.1f us; ratio %.4f\n",
                tick, budget, tick >= 0 && tick <= budget ? "ok" : "OVER", list, tick / list);
    std::printf("web view cookie change: %.2f us coalesced; %.1f us written at once; ratio %.4f\n", coalesced,
                atOnce, coalesced / atOnce);
    std::printf("one coalesced write (at most once per %.1f s): %.1f us\n",
                FileCookieStorage::writeDelay.count(), write);
    std::error_code ignored;
    std::filesystem::remove_all(folder(), ignored);
    return !reporter.failed && tick >= 0 && tick <= budget ? 0 : 1;
}
