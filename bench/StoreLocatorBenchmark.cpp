// SPDX-License-Identifier: GPL-3.0-or-later
// The store locator's two hot paths against baselines measured in the same run:
// - turning a directory of 10,000 stores into records, against simdjson's own DOM parse of the same bytes
//   (limit: 1.5 times);
// - the closest-store update over those records, against a bare loop computing the same distances over a
//   flat array of coordinates (limit: 2 times);
// - the opening hours of one store with 160,000 keys in the worst order for a sort by weekday (each key
//   belongs before the ones read so far), against a walk over the same members that reads every key and
//   value (limit: 100 times; placing each row by moving the rows of later days, as before, was 45,000
//   times).
// After the benchmarks the program prints the ratios and exits non-zero when one is over its limit (see
// bench/RatioBenchmarks.h for the runs and the short mode).

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "bench/RatioBenchmarks.h"
#include "platform/HttpClient.h"
#include "platform/MapView.h"
#include "platform/ProgressOverlay.h"
#include "platform/ViewFactory.h"
#include "platform/simdjson/SimdJsonReader.h"
#include "storelocator/MapGeometry.h"
#include "storelocator/OpeningHours.h"
#include "storelocator/StoreDirectory.h"
#include "storelocator/ZelkMapViewController.h"

namespace {

using namespace zelk;

// The cases also compare their record counts with this number, so every generated entry has to
// become a record.
constexpr int kStoreCount = 10000;

// A deterministic directory in the shape the shop serves: a mix of numeric and textual coordinates, the
// full address information, three to five opening-hours rows with Swedish day labels, and fields that the
// app ignores.
std::string generateDirectory() {
    // The fixed seed gives the same sequence of numbers on every run, so runs can be compared with
    // each other.
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    auto next = [&state] {
        // A linear congruential step modulo 2^64. The low bits of such a generator repeat after
        // short periods, so only the upper 31 bits are handed out: 0 to 2^31 - 1.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state >> 33);
    };
    static const char* const kCities[] = {"Stockholm",      "G\u00f6teborg",      "Malm\u00f6",
                                          "Uppsala",        "V\u00e4ster\u00e5s", "\u00d6rebro",
                                          "Link\u00f6ping", "Helsingborg"};
    static const char* const kHours[] = {"10-19", "10-20", "9-21", "10-18", "11-17", "10-16", "12-16"};
    std::string json = "{\"storeDetails\":[";
    for (int i = 0; i < kStoreCount; ++i) {
        if (i > 0) {
            json += ',';
        }
        // Whole millionths of a degree, which "%.6f" prints without loss: a remainder of 4329300
        // gives 59.329300. Latitudes run from 55 to just under 69, longitudes from 11 to just
        // under 24.
        const double latitude = 55.0 + (next() % 14000000) / 1000000.0;
        const double longitude = 11.0 + (next() % 13000000) / 1000000.0;
        char lat[32];
        char lon[32];
        std::snprintf(lat, sizeof lat, "%.6f", latitude);
        std::snprintf(lon, sizeof lon, "%.6f", longitude);
        // The divisor must equal the number of entries in kCities, as 7 must for kHours below.
        const std::string city = kCities[next() % 8];
        const std::string n = std::to_string(i);
        json += "{\"storeId\":\"SE" + n + "\",\"storeType\":\"regular\",\"storesLocation\":{\"gps\":{";
        // Even stores carry their coordinates as quoted text, odd ones as JSON numbers, so reading
        // the records goes through both forms equally often.
        if (i % 2 == 0) {
            json += "\"decimalLatitude\":\"" + std::string(lat) + "\",\"decimalLongitude\":\"" + lon + "\"";
        } else {
            json += "\"decimalLatitude\":" + std::string(lat) + ",\"decimalLongitude\":" + lon;
        }
        json += "},\"city\":\"" + city + "\"},";
        json += "\"addressInformationMap\":{\"SalesChannelName\":\"Zelk " + city + " " + n +
                "\",\"SalesChannelAddress\":\"Storgatan " + std::to_string(next() % 120 + 1) + "<br />" +
                std::to_string(next() % 900 + 100) + " " + std::to_string(next() % 90 + 10) + " " + city +
                "\",\"SalesChannelId\":\"" + n + "\"},";
        json += "\"openingHoursMap\":{";
        // Three to five rows: the upper bound is the size of kDays, so row never runs past the
        // array. The labels are not in weekday order, so the rows cannot simply be kept as read.
        const int rows = 3 + static_cast<int>(next() % 3);
        const char* const kDays[] = {"L\u00f6", "M\u00e5-Fr", "S\u00f6", "M\u00e5-To", "Fr"};
        for (int row = 0; row < rows; ++row) {
            json += std::string(row > 0 ? "," : "") + "\"" + kDays[row] + "\":\"" + kHours[next() % 7] + "\"";
        }
        json += "},\"phoneTypeMap\":{\"storePhoneNumber\":\"+46 8 " + std::to_string(next() % 900 + 100) +
                " " + std::to_string(next() % 90 + 10) + " " + std::to_string(next() % 90 + 10) + "\"},";
        // Unlike the opening hours, this field is one string and not an object: '|' separates the
        // days, and '~' separates a day from its hours.
        json += "\"holidayHoursMap\":\"24/12~St\u00e4ngt|26/12~" + std::string(kHours[next() % 7]) +
                "|31/12~10-15\"}";
    }
    json += "]}";
    return json;
}

// Built on the first call and kept for the whole program, so both sides of a ratio read the same
// bytes. The cases call it before their timed loops, which keeps the generation out of the
// figures.
const std::string& directory() {
    static const std::string bytes = generateDirectory();
    return bytes;
}

const std::optional<std::string> kLocale = "sv-SE";

// The path under test: parse the bytes, find the store entries, turn each into a record. An entry
// that gives no record is dropped without a message, so callers that need them all must check the
// size of the result.
std::vector<std::shared_ptr<ZelkStore>> recordsFromDirectory(const JsonReader& reader,
                                                             std::string_view bytes) {
    std::vector<std::shared_ptr<ZelkStore>> stores;
    const std::optional<JsonValue> document = reader.parse(bytes).value;
    for (const JsonValue& entry : StoreDirectory::storeEntries(document)) {
        if (auto store = StoreDirectory::storeFromEntry(entry, kLocale)) {
            stores.push_back(std::move(store));
        }
    }
    return stores;
}

void BM_SimdjsonDomParse(benchmark::State& state) {
    const std::string& bytes = directory();
    // Kept outside the loop because simdjson's parser reuses its buffers: after the first parse,
    // the baseline no longer pays for allocating them. The element read below points into the
    // parser and is valid only until its next parse.
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        // get() returns an error code, which is non-zero, and so true, on failure.
        if (parser.parse(bytes.data(), bytes.size()).get(root)) {
            state.SkipWithError("simdjson failed");
            return;
        }
        // Without this the compiler could drop work whose result nobody reads.
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
// The statistic must be registered under the name "min", since that is the one ratio() takes the
// deciding times from.
constexpr auto* fastest = &zelk::bench::RatioBenchmarks::fastest;

BENCHMARK(BM_SimdjsonDomParse)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// The measured side of the first ratio. The records are destroyed at the end of each pass, inside
// the timed loop, so the figure covers freeing them as well as building them.
void BM_DirectoryIntoRecords(benchmark::State& state) {
    const std::string& bytes = directory();
    SimdJsonReader reader;
    for (auto _ : state) {
        auto stores = recordsFromDirectory(reader, bytes);
        // Dropped entries would mean less work and a flattering time, so a short result is an
        // error and not a fast run.
        if (stores.size() != kStoreCount) {
            state.SkipWithError("wrong number of records");
            return;
        }
        benchmark::DoNotOptimize(stores.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DirectoryIntoRecords)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// For comparison, not limited: the same, then every text of every record read, which formats the texts a
// record leaves until they are first asked for.
void BM_DirectoryIntoRecordsWithEveryText(benchmark::State& state) {
    const std::string& bytes = directory();
    SimdJsonReader reader;
    for (auto _ : state) {
        auto stores = recordsFromDirectory(reader, bytes);
        std::size_t characters = 0;
        for (const auto& store : stores) {
            // Text values are taken as the indices 0 to kTextCount - 1. A text that a record lacks
            // adds no characters.
            for (std::size_t text = 0; text < ZelkStore::kTextCount; ++text) {
                characters += store->text(ZelkStore::Text(text)).value_or("").size();
            }
        }
        if (stores.size() != kStoreCount || characters == 0) {
            state.SkipWithError("wrong records");
            return;
        }
        benchmark::DoNotOptimize(characters);
    }
}
BENCHMARK(BM_DirectoryIntoRecordsWithEveryText)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);

// The map screen's platform, reduced to what a download and a position update touch.
class InstantHttpClient : public HttpClient {
  public:
    std::string defaultUserAgent() override { return {}; }
    void setDefaultUserAgent(const std::string&) override {}
    HttpResult sendSynchronousGet(const std::string&, const HttpRequestOptions& = {}) override { return {}; }
    void sendAsynchronousGet(const std::string& url, CompletionHandler completion, FailureHandler,
                             const HttpRequestOptions& = {}) override {
        // Answers before the call returns, on the caller's stack, with the whole directory as the
        // body. That lets the case look at the stores right after viewDidLoad(), without a run
        // loop. The failure handler is never called.
        HttpResponse response{200, url, directory()};
        completion(response);
    }
};

class IdleOverlay : public ProgressOverlay {
  public:
    void show() override {}
    void dismiss() override {}
    bool isShown() const override { return false; }
    void showStopButton(std::function<void()>) override {}
};

class NoViews : public ViewFactory {
  public:
    void showAlert(const std::string&, const std::string&, const std::string&) override {}
};

// Nothing scheduled ever runs: the benchmark times the calls themselves.
class StillRunLoop : public RunLoop {
  public:
    // Every timer gets the same id. That does no harm here, since no timer fires and cancelTimer
    // ignores its argument.
    TimerId scheduleRepeatingTimer(Seconds, std::function<void()>) override { return 1; }
    TimerId scheduleTimer(Seconds, std::function<void()>) override { return 1; }
    void cancelTimer(TimerId) override {}
    void post(std::function<void()>) override {}
};

class NoScreens : public ScreenHost {
  public:
    void performSegueWithIdentifier(const std::string&, const std::any&) override {}
    void dismissViewControllerAnimated(bool) override {}
};

// Remembers the annotations, the user-location flag and the region, so that the screen reads back
// what it has set. The delegate is ignored: position updates come only from the benchmark's direct
// calls.
class RegionMap : public MapView {
  public:
    void setDelegate(MapViewDelegate*) override {}
    std::vector<std::shared_ptr<MapAnnotation>> annotations() const override { return annotations_; }
    void addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) override {
        annotations_.insert(annotations_.end(), annotations.begin(), annotations.end());
    }
    // Clears everything, whichever annotations are passed.
    void removeAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>&) override {
        annotations_.clear();
    }
    std::vector<std::shared_ptr<MapAnnotation>> selectedAnnotations() const override { return {}; }
    bool showsUserLocation() const override { return shows_; }
    void setShowsUserLocation(bool shows) override { shows_ = shows; }
    CoordinateRegion region() const override { return region_; }
    // The region takes effect at once, without animation. The counter lets the benchmark tell an
    // update that zoomed from one that only compared distances.
    void setRegionAnimated(const CoordinateRegion& region, bool) override {
        region_ = region;
        ++regionChanges;
    }
    std::unique_ptr<AnnotationView> dequeueReusableAnnotationViewWithIdentifier(const std::string&) override {
        return nullptr;
    }
    std::unique_ptr<PinAnnotationView> makePinAnnotationView(std::shared_ptr<MapAnnotation>,
                                                             const std::string&) override {
        return nullptr;
    }
    int regionChanges = 0;

  private:
    std::vector<std::shared_ptr<MapAnnotation>> annotations_;
    bool shows_ = false;
    CoordinateRegion region_;
};

// Lies inside the area the generated coordinates cover.
const Coordinate kUser{59.3293, 18.0686};

// Times one position update on a loaded screen. Loading the directory and the first update, which
// zooms, happen before the loop, so the timed calls repeat the same position with the same closest
// store.
void BM_ClosestStoreUpdate(benchmark::State& state) {
    // Declared before the screen, and so destroyed after it: the screen is created from these
    // objects.
    InstantHttpClient http;
    SimdJsonReader reader;
    IdleOverlay overlay;
    NoViews views;
    NoScreens screens;
    RegionMap map;
    StillRunLoop runLoop;
    auto screen = ZelkMapViewController::create({http, reader, overlay, views, screens, runLoop});
    // The map and the address are set before viewDidLoad(), since the stores are expected to be
    // there as soon as it returns.
    screen->setMap(&map);
    screen->setStoreLocatorURL("http://127.0.0.1/stores.json");
    screen->viewDidLoad();
    if (!screen->stores() || screen->stores()->size() != kStoreCount) {
        state.SkipWithError("directory not loaded");
        return;
    }
    const UserLocation update(kUser);
    screen->mapViewDidUpdateUserLocation(map, update);  // the first update zooms; the timed ones compare
    for (auto _ : state) {
        screen->mapViewDidUpdateUserLocation(map, update);
    }
    // Exactly one change since the map was created: none would mean the first update did not zoom,
    // more that a timed update did extra work and the figure is not that of a plain comparison.
    if (map.regionChanges != 1) {
        state.SkipWithError("an update with the same closest store zoomed again");
    }
}
BENCHMARK(BM_ClosestStoreUpdate)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

// The baseline: the coordinates are copied out of the records into one contiguous array before
// timing starts, so the loop pays for the distances and the comparison but not for following
// pointers to records.
void BM_BareDistanceLoop(benchmark::State& state) {
    SimdJsonReader reader;
    std::vector<Coordinate> coordinates;
    for (const auto& store : recordsFromDirectory(reader, directory())) {
        coordinates.push_back(store->coordinate());
    }
    for (auto _ : state) {
        // Starting from infinity lets the first finite distance win. The strict comparison keeps
        // the earlier store when two are equally far away.
        double best = std::numeric_limits<double>::infinity();
        std::size_t closest = 0;
        for (std::size_t i = 0; i < coordinates.size(); ++i) {
            const double distance = MapGeometry::distanceInMetres(kUser, coordinates[i]);
            if (distance < best) {
                best = distance;
                closest = i;
            }
        }
        benchmark::DoNotOptimize(closest);
    }
}
BENCHMARK(BM_BareDistanceLoop)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

// Large enough for a cost that grows with the square of the row count to stand far above the walk
// over the members.
constexpr int kOpeningHoursKeys = 160000;

// Keys cycle through the Swedish weekdays from Sunday back to Monday, so every key is of an earlier day
// than the one before it.
const std::string& openingHoursObject() {
    // The lambda runs once, on the first call, and both opening-hours cases then parse the same
    // text.
    static const std::string json = [] {
        static const char* const kDaysBackwards[] = {"S\u00f6", "L\u00f6", "Fr", "To", "On", "Ti", "M\u00e5"};
        std::string text = "{";
        for (int i = 0; i < kOpeningHoursKeys; ++i) {
            // The running number keeps the keys distinct: i = 0 gives "Sö 0" with "10-10", i = 8
            // gives "Lö 8" with "10-18".
            text += std::string(i > 0 ? "," : "") + "\"" + kDaysBackwards[i % 7] + " " + std::to_string(i) +
                    "\":\"10-" + std::to_string(10 + i % 10) + "\"";
        }
        return text + "}";
    }();
    return json;
}

// The object is parsed before the loop, so only turning its members into sorted columns is timed.
void BM_OpeningHoursManyKeys(benchmark::State& state) {
    SimdJsonReader reader;
    const std::optional<JsonValue> object = reader.parse(openingHoursObject()).value;
    for (auto _ : state) {
        const OpeningHours::Columns columns = OpeningHours::columnsForOpeningHoursMap(*object, kLocale);
        // The input begins with a Sunday, so the days column can start with Monday's label only if
        // the rows were really reordered.
        if (columns.days.empty() || !columns.days.starts_with("M\u00e5")) {
            state.SkipWithError("wrong rows");
            return;
        }
        benchmark::DoNotOptimize(columns.hours.data());
    }
}
BENCHMARK(BM_OpeningHoursManyKeys)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// The baseline reads every name and value of the same object but builds and sorts nothing. Summing
// the sizes gives the loop a result that depends on each member.
void BM_OpeningHoursMemberWalk(benchmark::State& state) {
    SimdJsonReader reader;
    const std::optional<JsonValue> object = reader.parse(openingHoursObject()).value;
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (JsonView::Member member : object->view().members()) {
            // A value that is not a string counts as empty.
            bytes += member.name.size() + member.value.asStringView().value_or("").size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_OpeningHoursMemberWalk)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

}  // namespace

int main(int argc, char** argv) {
    zelk::bench::RatioBenchmarks run(argc, argv);
    // A wrong flag or a case that called SkipWithError ends the program here, before any ratio is
    // printed.
    if (!run.runAll()) {
        return 1;
    }
    std::printf("directory of %d stores, %zu bytes\n", kStoreCount, directory().size());
    // The names must be exactly those of the benchmark functions: a misspelt one is reported as
    // "not measured" and fails the program.
    run.ratio("records / simdjson DOM", "BM_DirectoryIntoRecords", "BM_SimdjsonDomParse", 1.5);
    // The limit of 0 prints this ratio without judging it, though both cases must still have been
    // measured.
    run.ratio("records with every text read / simdjson DOM", "BM_DirectoryIntoRecordsWithEveryText",
              "BM_SimdjsonDomParse", 0);
    run.ratio("closest-store update / bare loop", "BM_ClosestStoreUpdate", "BM_BareDistanceLoop", 2.0);
    std::printf("opening hours of %d keys\n", kOpeningHoursKeys);
    run.ratio("opening hours / member walk", "BM_OpeningHoursManyKeys", "BM_OpeningHoursMemberWalk", 100.0);
    // The results of the single ratio() calls are not checked above, because the object remembers
    // any failure. All ratios are therefore printed even when the first is over its limit.
    return run.exitCode();
}
