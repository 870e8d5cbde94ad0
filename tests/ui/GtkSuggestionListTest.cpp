// SPDX-License-Identifier: GPL-3.0-or-later
// The suggestion list on GTK with responses of any size: a response of thousands of suggestions goes
// through the search controller into the list view, and the main loop must not stall while the list is
// filled and drawn. Prints the figures it measured.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/gtk/GtkSuggestionListView.h"
#include "platform/simdjson/SimdJsonReader.h"
#include "search/ZelkSearchController.h"
#include "tests/fakes/CapturingLogSink.h"
#include "tests/fakes/FakeHttpClient.h"
#include "tests/fakes/FakeRunLoop.h"
#include "tests/fakes/FakeSearchViews.h"
#include "tests/ui/MainLoopWait.h"

namespace zelk {
namespace {

class BrowsingHost : public SearchScreenHost {
  public:
    bool isBrowsing() const override { return true; }
    void searchModeDidBegin() override {}
    void searchModeDidEnd() override {}
    std::optional<JsonValue> currentLocaleSettings() const override { return settings; }
    void goToURL(const std::optional<std::string>&) override {}
    std::optional<JsonValue> settings;
};

// Each entry gets its own number in name and link: a count of 2 gives "Hammer drill 0 V" and
// "Hammer drill 1 V", with a comma only before the second. A count of 0 gives an empty array.
std::string suggestionsBody(std::size_t count) {
    std::string body = R"({"productList": {"byProduct": [)";
    for (std::size_t i = 0; i < count; ++i) {
        body += (i ? "," : "");
        body += R"({"productname": "Hammer drill )" + std::to_string(i) +
                R"( V", "onsale": "false", "price": "£110.99", "href": "/en-GB/product/)" +
                std::to_string(i) + "\"}";
    }
    return body + "]}}";
}

void onAfterPaint(GdkFrameClock*, gpointer data) {
    ++*static_cast<int*>(data);
}

TEST(SuggestionListOnGtk, LargeResponsesDoNotStallTheMainLoop) {
    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 390, 844);
    GtkWidget* scrolled = gtk_scrolled_window_new();
    GtkWidget* listView = gtk_list_view_new(nullptr, nullptr);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), listView);
    gtk_window_set_child(GTK_WINDOW(window), scrolled);

    testing::CapturingLogSink logSink;
    testing::FakeRunLoop runLoop;
    testing::FakeHttpClient http;
    SimdJsonReader reader;
    BrowsingHost host;
    host.settings = reader.parse(R"({"autosuggestURL": "http://shop.example/suggest?q="})").value;
    testing::FakeSearchField field;
    {
        // The inner block ends the controller and the list before the window is destroyed, so
        // neither outlives the widgets it works on.
        GtkSuggestionListView list(GTK_LIST_VIEW(listView), scrolled);
        ZelkSearchController search(ZelkSearchController::Collaborators{host, runLoop, http, reader, "6.0"});
        search.setSearchField(&field);
        search.setSuggestionList(&list);
        search.viewDidLoad();
        field.tapDecorativeField();

        gtk_window_present(GTK_WINDOW(window));
        int painted = 0;
        GdkFrameClock* clock = nullptr;
        // A widget has no frame clock until it is realized, so the condition fetches the pointer
        // again on each try.
        ASSERT_TRUE(testing::runMainLoopUntil([&] { return (clock = gtk_widget_get_frame_clock(window)); }));
        g_signal_connect(clock, "after-paint", G_CALLBACK(&onAfterPaint), &painted);

        // The second round starts with the rows of the first still in the view, so it also covers
        // replacing a filled list.
        for (const std::size_t count : {std::size_t{2000}, std::size_t{20000}}) {
            const std::string body = suggestionsBody(count);
            field.type("drill");
            const int before = painted;
            // Lets the redraw caused by typing pass first; otherwise that frame could be taken for
            // the one that shows the list.
            ASSERT_TRUE(testing::runMainLoopUntil([&] { return painted > before; })) << "nothing drawn";

            using Clock = std::chrono::steady_clock;
            const Clock::time_point start = Clock::now();
            // Answers the newest request. The main loop doesn't turn during this call, so all the
            // work done in it counts as stall.
            http.respond(http.asynchronousCount() - 1, body);
            const Clock::time_point handled = Clock::now();
            // Taken before the loop runs again: if it is 6 here, the frame that makes it 7 ends
            // the measurement.
            const int drawn = painted;
            ASSERT_TRUE(testing::runMainLoopUntil([&] { return painted > drawn; }))
                << "the list was not drawn";
            const Clock::time_point shown = Clock::now();

            auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
            std::printf(
                "%zu suggestions (%zu KB): main loop stalled %.1f ms until the list was drawn (response "
                "%.1f ms, drawing %.1f ms); %u rows in the list\n",
                count, body.size() / 1024, ms(shown - start), ms(handled - start), ms(shown - handled),
                list.numberOfRows());
            // Both sizes must end at the same limit, so a tenfold response costs more to read but
            // not more rows to show.
            EXPECT_EQ(list.numberOfRows(), ZelkSearchController::kMaximumSuggestions);
            // One widget per row took seconds for 2,000 rows; recycled rows take a frame.
            EXPECT_LT(ms(shown - start), 1000.0) << count;
        }
        // The clock runs on until the window is destroyed, while the counter ends with this block.
        g_signal_handlers_disconnect_by_data(clock, &painted);
    }
    gtk_window_destroy(GTK_WINDOW(window));
}

}  // namespace
}  // namespace zelk
