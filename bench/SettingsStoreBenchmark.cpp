// SPDX-License-Identifier: GPL-3.0-or-later
// Storing a settings document of many locales into the user-defaults file, as the launch does: one durable
// replace for the whole document. Prints the times for 500 and 1,000 locales and the ratio between the two
// (2 for linear growth, 4 for quadratic); exits 1 when it grows faster than 3 times for twice the locales.
// 1,000 is the most locales a document the app takes may hold.
// For comparison, a write after each locale, whose cost grows with the square of the locale count (each
// write holds every locale stored so far), at 200 and 400 locales: at 1,000 it already takes seconds.

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/ZelkAppDelegate.h"
#include "bench/RepeatedRuns.h"
#include "platform/glib/FileUserDefaults.h"
#include "platform/simdjson/SimdJsonReader.h"
#include "tests/fakes/FakeHttpClient.h"

namespace {

using namespace zelk;
namespace fs = std::filesystem;

constexpr double kGrowthLimit = 3.0;

// A document of count locales, each as full as the demo shop's.
std::string document(int count) {
    std::string json = "{";
    for (int i = 0; i < count; ++i) {
        const std::string code = "l" + std::to_string(i) + "-XX";
        const std::string host = "http://shop.example/" + code;
        auto entry = [&](const char* title, const char* path) {
            return std::string("{\"title\":\"") + title + "\",\"url\":\"" + host + path + "\"}";
        };
        json += (i ? ",\"" : "\"") + code + "\":{\"menu\":[{\"products\":" + entry("Products", "/products") +
                ",\"stores\":" + entry("Stores", "/stores") + ",\"basket\":" + entry("Basket", "/basket") +
                ",\"catalogue\":" + entry("Catalogue", "/catalogue") +
                ",\"more\":{\"title\":\"More\",\"items\":[" +
                entry("Customer service", "/info/customer-service") + "," +
                entry("Delivery", "/info/delivery") + "," + entry("Guides", "/info/project-guides") + "," +
                entry("About", "/info/about") + "]}}],\"urlHost\":\"" + host + "\",\"urlAutosuggest\":\"" +
                host + "/api/autosuggest?q=\",\"urlSearch\":\"" + host +
                "/search?q=%s\",\"labelSearch\":\"Search products\",\"labelNoResults\":\"No results\","
                "\"errorNetworkHeading\":\"No connection\",\"errorNetworkParagraph\":\"The shop cannot be "
                "reached right now.\",\"urlStoreLocator\":\"" +
                host +
                "/api/stores\",\"labelHolidayHours\":\"Holiday hours\",\"labelStorePhone\":\"Telephone\","
                "\"buttonBack\":\"Back\"}";
    }
    return json + "}";
}

// The fastest of some runs, in seconds, each into a fresh file.
double fastest(const fs::path& folder, int runs,
               const std::function<void(FileUserDefaults&, ZelkAppDelegate&)>& store) {
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        fs::remove_all(folder);
        SimdJsonReader reader;
        FileUserDefaults defaults((folder / "user-defaults.json").string(), reader);
        testing::FakeHttpClient http;
        ZelkAppDelegate delegate(http, defaults, reader, "http://shop.example/appsettings.json");
        const auto start = std::chrono::steady_clock::now();
        store(defaults, delegate);
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main() {
    const fs::path folder = fs::temp_directory_path() / ("zelk-settings-bench-" + std::to_string(getpid()));
    double once[2] = {};
    double perLocale[2] = {};
    const int counts[2] = {500, 1000};
    const int comparisonCounts[2] = {200, 400};
    for (int k = 0; k < 2; ++k) {
        const std::string body = document(counts[k]);
        once[k] = fastest(folder, 5, [&](FileUserDefaults&, ZelkAppDelegate& delegate) {
            delegate.storeSettingsDocument(body);
        });
        std::printf("%d locales (%zu KB), one write: %.1f ms\n", counts[k], body.size() / 1024,
                    once[k] * 1000);
    }
    for (int k = 0; k < 2; ++k) {
        const std::string body = document(comparisonCounts[k]);
        perLocale[k] = fastest(folder, 1, [&](FileUserDefaults& defaults, ZelkAppDelegate& delegate) {
            SimdJsonReader reader;
            const JsonParseResult parsed = reader.parse(body);
            for (JsonValue::Member member : parsed.value->members()) {
                delegate.storeSettingsForLocale(member.value, std::string(member.name));
                defaults.synchronize();
            }
        });
        std::printf("%d locales, a write per locale: %.1f ms\n", comparisonCounts[k], perLocale[k] * 1000);
    }
    fs::remove_all(folder);
    const double growth = once[1] / once[0];
    const double allowed = bench::allowed(kGrowthLimit);
    std::printf(
        "1,000 / 500 locales, one write: %.2f (limit %.1f, %.2f allowed) %s; 400 / 200, a write per "
        "locale: %.2f\n",
        growth, kGrowthLimit, allowed, growth <= allowed ? "ok" : "OVER", perLocale[1] / perLocale[0]);
    return growth <= allowed ? 0 : 1;
}
