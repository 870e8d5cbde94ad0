// SPDX-License-Identifier: GPL-3.0-or-later
// zelk-check run as a shop team runs it: the binary, against the demo shop on loopback.

#include <glib.h>
#include <gtest/gtest.h>

#include "platform/simdjson/SimdJsonReader.h"
#include "tests/integration/DemoShop.h"

#if defined(ZELK_CHECK) && defined(ZELK_DEMO_SHOP)

namespace zelk {
namespace {

// Runs the command-line binary as a child process and checks its exit status and what it prints.
// zelkCheck() blocks until the child ends and returns both output streams in a CheckRun, whose
// status stays -1 if the child could not be started. Each test keeps its own DemoShop alive while
// the child fetches from it, and checks the shop's port before using its address.
struct CheckRun {
    int status = -1;
    std::string out;
    std::string err;
};

CheckRun zelkCheck(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), ZELK_CHECK);
    std::vector<char*> argv;
    // The pointers lead into the strings of arguments, so the program's name has to be inserted
    // first and the vector left alone until the spawn returns.
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint wait = 0;
    CheckRun run;
    if (g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &wait,
                     nullptr)) {
        // GLib's check succeeds just for exit status 0; for a child that exits with another code,
        // that code is taken from the raw wait status.
        run.status = g_spawn_check_wait_status(wait, nullptr) ? 0 : WEXITSTATUS(wait);
        run.out = out;
        run.err = err;
    }
    g_free(out);
    g_free(err);
    return run;
}

TEST(ZelkCheckShop, ChecksEveryLocaleOfTheDemoShopOverHttp) {
    testing::DemoShop shop;
    ASSERT_GT(shop.port(), 0);
    const CheckRun run = zelkCheck({"shop", shop.base() + "/appsettings.json", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    SimdJsonReader reader;
    const auto document = reader.parse(run.out).value;
    ASSERT_TRUE(document) << run.out;
    EXPECT_EQ(document->size(), 5u);
    const auto swedish = document->member("sv-SE");
    ASSERT_TRUE(swedish);
    EXPECT_EQ(swedish->member("settings")->size(), 17u);
    EXPECT_GT(swedish->member("suggest")->member("rows")->size(), 0u);
    EXPECT_GE(swedish->member("stores")->member("stores")->size(), 80u);
    EXPECT_TRUE(swedish->member("timings")->member("stores")->isNumber());
    // The requests went out as the app sends them.
    const std::string log = shop.log();
    EXPECT_NE(log.find("GET /api/autosuggest?locale=sv-SE&q=ham"), std::string::npos) << log;
    EXPECT_NE(log.find("user-agent=\"Zelk App, Mozilla/5.0 Zelk 2.0 rv:2.0.1 ("), std::string::npos) << log;
    EXPECT_NE(log.find("accept-encoding=\"gzip\""), std::string::npos) << log;
}

TEST(ZelkCheckShop, AnUnreachableSourceExitsOneWithAMessage) {
    testing::DemoShop shop;
    ASSERT_GT(shop.port(), 0);
    const std::string stores = shop.base() + "/api/stores?locale=fi-FI";
    // A successful run comes first: it shows that the binary works, so that the failure below can
    // be put down to the source.
    const CheckRun found = zelkCheck({"stores", stores, "--locale", "fi-FI"});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_NE(found.out.find("Ma-Pe"), std::string::npos);
    // Nothing is expected to listen on port 1, so the connection is refused without waiting for a
    // timeout.
    const CheckRun refused = zelkCheck({"settings", "http://127.0.0.1:1/appsettings.json"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.out.empty());
    EXPECT_NE(refused.err.find("cannot fetch"), std::string::npos);
}

}  // namespace
}  // namespace zelk

#endif
