// SPDX-License-Identifier: GPL-3.0-or-later
// The store map with a chain of 100,000 stores against the same map with 100, in one run, on the real
// toolkit (it needs a display: run it under scripts/with-display.sh). Both directories come from the demo
// shop's generator (real towns, invented streets). For each size it measures, from the moment the
// directory has arrived:
// - the time until the first pins (or clusters) are on the map and drawn;
// - the longest single stretch the main loop was busy, loading and then while the map pans and zooms, in
//   the main thread's processor time, which other programs on a loaded machine do not stretch (the limit
//   applies to what 100,000 stores add to the 100-store map's, as the toolkit's own long frames fall on
//   both);
// - the median frame interval while the map pans and zooms on every frame;
// - the memory the process gained (resident set), records and map together, and the heap memory the map
//   alone takes for the records.
// It prints the figures, the frame ratio against the 100-store map and whether each limit holds, and exits
// non-zero when one does not. The tiles come from a closed port on 127.0.0.1: no traffic leaves the machine.

#include <gtk/gtk.h>
#include <shumate/shumate.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include "bench/RepeatedRuns.h"
#include "demoshop/DemoShopServer.h"
#include "demoshop/ShopData.h"
#include "platform/HttpClient.h"
#include "platform/ProgressOverlay.h"
#include "platform/ViewFactory.h"
#include "platform/glib/GLibBackgroundQueue.h"
#include "platform/glib/GLibRunLoop.h"
#include "platform/gtk/GeoCluePositionSource.h"
#include "platform/gtk/GtkMapView.h"
#include "platform/simdjson/SimdJsonReader.h"
#include "storelocator/StoreDirectory.h"
#include "storelocator/StoreLocatorHost.h"
#include "storelocator/ZelkMapViewController.h"

namespace {

using namespace zelk;
using Clock = std::chrono::steady_clock;

constexpr double kFirstPinsLimit = 0.5;      // seconds
constexpr double kLongestBlockLimit = 0.05;  // seconds
constexpr double kFrameRatioLimit = 1.2;
constexpr double kMemoryLimit = 60;  // MB added by the map
constexpr int kFrames = 240;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Bytes the heap has handed out and not had back (mmapped blocks included): unlike the resident set, it
// does not hide an allocation in memory an earlier step gave back.
double heapInUseMegabytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Holds the directory request until the benchmark hands over the bytes.
class HeldHttpClient : public HttpClient {
  public:
    std::string defaultUserAgent() override { return "bench"; }
    void setDefaultUserAgent(const std::string&) override {}
    HttpResult sendSynchronousGet(const std::string&, const HttpRequestOptions&) override { return {}; }
    void sendAsynchronousGet(const std::string&, CompletionHandler completion, FailureHandler,
                             const HttpRequestOptions&) override {
        completion_ = std::move(completion);
    }
    // The response as the client delivers it: already received, handed to the handler to keep.
    void arrive(HttpResponse& response) {
        auto completion = std::move(completion_);
        completion(response);
    }

  private:
    CompletionHandler completion_;
};

class QuietOverlay : public ProgressOverlay {
  public:
    void show() override { shown = true; }
    void dismiss() override { shown = false; }
    bool isShown() const override { return shown; }
    void showStopButton(std::function<void()>) override {}
    bool shown = false;
};

class NoAlerts : public ViewFactory {
  public:
    void showAlert(const std::string&, const std::string&, const std::string&) override {}
};

class NoScreens : public ScreenHost {
  public:
    void performSegueWithIdentifier(const std::string&, const std::any&) override {}
    void dismissViewControllerAnimated(bool) override {}
};

class SwedishHost : public StoreLocatorHost {
  public:
    const std::optional<std::string>& currentLocale() const override { return locale_; }
    std::optional<JsonValue> currentLocaleSettings() const override { return std::nullopt; }
    std::optional<MapScreenView::BarTitles> barTitles() const override { return std::nullopt; }
    std::optional<std::string> basketBadgeText() const override { return std::nullopt; }
    void barButtonWasClicked(int) override {}
    void dismissStoreLocatorAnimated(bool) override {}

  private:
    std::optional<std::string> locale_ = "sv-SE";
};

struct Figures {
    double handler = 0;
    double mapMemory = 0;
    double firstPins = 0;
    double longestLoadBlock = 0;
    double longestMoveBlock = 0;
    double medianFrame = 0;
    double memory = 0;
};

// Runs the main loop until done() holds, one dispatch at a time, keeping the longest dispatch (in the main
// thread's processor time).
bool spin(const std::function<bool()>& done, double& longest, double timeout = 30) {
    const auto start = Clock::now();
    while (!done()) {
        if (seconds(Clock::now() - start) > timeout) {
            return false;
        }
        const double before = threadCpuSeconds();
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(200);
            continue;
        }
        longest = std::max(longest, threadCpuSeconds() - before);
    }
    return true;
}

// The memory a second map view takes for the same records, on the same widget: what the map adds beyond
// the records themselves.
double mapMemory(const std::string& directory, ShumateSimpleMap* simpleMap) {
    SimdJsonReader reader;
    std::vector<std::shared_ptr<MapAnnotation>> records;
    const std::optional<std::string> locale = "sv-SE";
    for (const JsonValue& entry : StoreDirectory::storeEntries(reader.parse(directory).value)) {
        if (auto store = StoreDirectory::storeFromEntry(entry, locale)) {
            records.push_back(std::move(store));
        }
    }
    const double before = heapInUseMegabytes();
    GtkMapView map(simpleMap, std::make_unique<GeoCluePositionSource>("com.zelk.Zelk"),
                   GtkMapView::TileSource{"http://127.0.0.1:9/{z}/{x}/{y}.png", ""});
    map.addAnnotations(records);
    map.refreshNow();
    const double added = heapInUseMegabytes() - before;
    // What one redraw of the pins costs with every store of the country in view.
    map.setRegionAnimated({{62.0, 16.0}, {14.0, 16.0}}, false);
    const auto start = Clock::now();
    map.refreshNow();
    std::printf("%zu stores: working out what is drawn took %.1f ms (%zu clusters, %zu pins)\n",
                records.size(), seconds(Clock::now() - start) * 1000, map.clusterCounts().size(),
                map.annotationsInView().size());
    // And again for each step of a pan across the country, in the main thread's processor time, which
    // other programs on the machine do not stretch.
    constexpr int kSteps = 60;
    const double cpuBefore = threadCpuSeconds();
    for (int step = 0; step < kSteps; ++step) {
        map.setRegionAnimated({{62.0, 14.0 + step * 0.07}, {14.0, 16.0}}, false);
        map.refreshNow();
    }
    std::printf("%zu stores: one pan step across the country took %.2f ms of processor time\n",
                records.size(), (threadCpuSeconds() - cpuBefore) * 1000 / kSteps);
    return added;
}

Figures measure(const std::string& directory, std::size_t count) {
    Figures figures;
    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window, 390, 700);
    auto* simpleMap = SHUMATE_SIMPLE_MAP(shumate_simple_map_new());
    gtk_window_set_child(window, GTK_WIDGET(simpleMap));
    gtk_window_present(window);
    double ignored = 0;
    spin([&] { return gtk_widget_get_width(GTK_WIDGET(window)) > 0; }, ignored);

    // First, while the memory the process has is still its own.
    figures.mapMemory = mapMemory(directory, simpleMap);
    const double before = residentMegabytes();
    HeldHttpClient http;
    SimdJsonReader reader;
    QuietOverlay overlay;
    NoAlerts alerts;
    NoScreens screens;
    SwedishHost host;
    auto map =
        std::make_unique<GtkMapView>(simpleMap, std::make_unique<GeoCluePositionSource>("com.zelk.Zelk"),
                                     GtkMapView::TileSource{"http://127.0.0.1:9/{z}/{x}/{y}.png", ""});
    GLibRunLoop runLoop;
    GLibBackgroundQueue queue;
    auto screen = ZelkMapViewController::create({http, reader, overlay, alerts, screens, runLoop, &queue});
    screen->setMap(map.get());
    screen->setStoreLocatorURL("http://127.0.0.1/stores");
    screen->setMainViewController(&host);
    screen->viewDidLoad();
    // Sweden from afar, as the map shows it before it knows where the user is.
    map->setRegionAnimated({{62.0, 16.0}, {14.0, 16.0}}, false);
    spin([] { return false; }, ignored, 0.3);

    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window));
    gint64 painted = -1;
    const gulong paint = g_signal_connect_swapped(clock, "after-paint",
                                                  G_CALLBACK(+[](gint64* last, GdkFrameClock* frameClock) {
                                                      *last = gdk_frame_clock_get_frame_counter(frameClock);
                                                  }),
                                                  &painted);
    HttpResponse response{200, "http://127.0.0.1/stores", directory};
    const auto arrived = Clock::now();
    const double handlerStart = threadCpuSeconds();
    http.arrive(response);
    figures.handler = threadCpuSeconds() - handlerStart;
    figures.longestLoadBlock = figures.handler;
    gint64 placed = -1;
    spin(
        [&] {
            const bool pins = !map->annotationsInView().empty() || !map->clusterCounts().empty();
            if (pins && placed < 0) {
                placed = gdk_frame_clock_get_frame_counter(clock);
            }
            // Drawn: the frame in which they were placed has been painted.
            return pins && painted >= placed;
        },
        figures.longestLoadBlock);
    g_signal_handler_disconnect(clock, paint);
    figures.firstPins = seconds(Clock::now() - arrived);
    spin([&] { return screen->stores() && screen->stores()->size() == count && !overlay.isShown(); },
         figures.longestLoadBlock);
    if (!screen->stores() || screen->stores()->size() != count) {
        std::fprintf(stderr, "the directory of %zu stores gave %zu records\n", count,
                     screen->stores() ? screen->stores()->size() : 0);
    }
    figures.memory = residentMegabytes() - before;

    // Pan east and back and zoom in and out by a little on every frame, as a finger dragging would.
    struct Motion {
        GtkMapView* map;
        ShumateSimpleMap* simple;
        int frame = 0;
        std::vector<gint64> times;
    } motion{map.get(), simpleMap, 0, {}};
    const guint tick = gtk_widget_add_tick_callback(
        GTK_WIDGET(simpleMap),
        [](GtkWidget*, GdkFrameClock* frameClock, gpointer data) -> gboolean {
            auto* m = static_cast<Motion*>(data);
            m->times.push_back(gdk_frame_clock_get_frame_time(frameClock));
            ShumateViewport* viewport = shumate_simple_map_get_viewport(m->simple);
            const double phase = m->frame++ % 120 < 60 ? 1 : -1;
            const double latitude = shumate_location_get_latitude(SHUMATE_LOCATION(viewport));
            const double longitude = shumate_location_get_longitude(SHUMATE_LOCATION(viewport));
            shumate_map_center_on(shumate_simple_map_get_map(m->simple), latitude, longitude + phase * 0.05);
            shumate_viewport_set_zoom_level(viewport,
                                            shumate_viewport_get_zoom_level(viewport) + phase * 0.02);
            return G_SOURCE_CONTINUE;
        },
        &motion, nullptr);
    spin([&] { return motion.times.size() >= static_cast<std::size_t>(kFrames); }, figures.longestMoveBlock,
         60);
    gtk_widget_remove_tick_callback(GTK_WIDGET(simpleMap), tick);
    std::vector<double> intervals;
    for (std::size_t i = 1; i < motion.times.size(); ++i) {
        intervals.push_back(static_cast<double>(motion.times[i] - motion.times[i - 1]) / 1000.0);
    }
    std::sort(intervals.begin(), intervals.end());
    figures.medianFrame = intervals.empty() ? 0 : intervals[intervals.size() / 2];

    screen.reset();
    map.reset();
    gtk_window_destroy(window);
    spin([] { return false; }, ignored, 0.2);
    return figures;
}

}  // namespace

int main() {
    gtk_init();
    std::string error;
    const std::string data = zelk::demoshop::DemoShopServer::defaultDataDirectory();
    auto small = zelk::demoshop::ShopData::load(data, 100, error);
    auto large = small ? zelk::demoshop::ShopData::load(data, 100000, error) : nullptr;
    if (!large) {
        std::fprintf(stderr, "cannot load the demo shop's data: %s\n", error.c_str());
        return 2;
    }
    const std::string smallDirectory = small->stores().document(*small->locale("sv-SE"), false);
    const std::string largeDirectory = large->stores().document(*large->locale("sv-SE"), false);
    std::printf("directories: 100 stores %.2f MB, 100,000 stores %.1f MB\n", smallDirectory.size() / 1e6,
                largeDirectory.size() / 1e6);

    const Figures few = measure(smallDirectory, 100);
    const Figures many = measure(largeDirectory, 100000);
    for (const auto& [name, f] : {std::pair{"100 stores", few}, std::pair{"100,000 stores", many}}) {
        std::printf(
            "%-15s first pins %.3f s, directory handler %.1f ms, longest block (processor time) loading "
            "%.1f ms, moving %.1f ms, median frame %.2f ms, memory added %.1f MB (by the map %.1f MB)\n",
            name, f.firstPins, f.handler * 1000, f.longestLoadBlock * 1000, f.longestMoveBlock * 1000,
            f.medianFrame, f.memory, f.mapMemory);
    }
    const double frameRatio = few.medianFrame > 0 ? many.medianFrame / few.medianFrame : 0;
    // The toolkit's own long dispatches (its first frames) fall on both maps alike: what the stores add is
    // the longest block at 100,000 beyond the longest at 100.
    const double longest = std::max(many.longestLoadBlock, many.longestMoveBlock);
    const double baseline = std::max(few.longestLoadBlock, few.longestMoveBlock);
    std::printf("longest main-loop block (processor time): %.1f ms at 100,000, %.1f ms at 100\n",
                longest * 1000, baseline * 1000);
    bool ok = true;
    auto check = [&](const char* what, double value, double limit, const char* unit) {
        const bool holds = value <= zelk::bench::allowed(limit);  // the short run's margin for noise
        ok = ok && holds;
        std::printf("%s: %.3f%s (limit %.3g%s) %s\n", what, value, unit, limit, unit, holds ? "ok" : "OVER");
    };
    check("first pins at 100,000", many.firstPins, kFirstPinsLimit, " s");
    check("longest main-loop block at 100,000 beyond the 100-store map's",
          std::max(0.0, longest - baseline) * 1000, kLongestBlockLimit * 1000, " ms");
    check("median frame interval, 100,000 against 100", frameRatio, kFrameRatioLimit, "x");
    check("memory added by the map at 100,000", many.mapMemory, kMemoryLimit, " MB");
    return ok ? 0 : 1;
}
