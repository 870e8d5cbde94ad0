#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/glib/FileUserDefaults.h"
#include "platform/simdjson/SimdJsonReader.h"
#include "tests/fakes/CapturingLogSink.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;

class FileUserDefaultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder =
            fs::temp_directory_path() / ("zelk-defaults-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        path = (folder / "zelk" / "user-defaults.json").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    static JsonValue settings(const std::string& host) {
        return JsonValue::object({
            {"host", JsonValue::string(host)},
            {"moreItems", JsonValue::array({JsonValue::object({{"title", JsonValue::string("Kundtjänst")},
                                                               {"url", JsonValue::string("http://h/k")}})})},
            {"count", JsonValue::number(3)},
            {"flag", JsonValue::boolean(false)},
        });
    }

    fs::path folder;
    std::string path;
    SimdJsonReader reader;
};

TEST_F(FileUserDefaultsTest, ValuesReadBackEqualInANewInstanceAndRegisteredOnesAreNotWritten) {
    {
        FileUserDefaults defaults(path, reader);
        defaults.setObjectForKey(settings("http://h/se"), "sv-SE");
        defaults.registerDefaults(
            {{"UserAgent", JsonValue::string("Zelk App, Mozilla/5.0 x like AppleWebKit")}});
        EXPECT_TRUE(defaults.objectForKey("UserAgent"));
        ASSERT_TRUE(defaults.synchronize());
    }
    FileUserDefaults reopened(path, reader);
    ASSERT_TRUE(reopened.objectForKey("sv-SE"));
    EXPECT_EQ(*reopened.objectForKey("sv-SE"), settings("http://h/se"));
    EXPECT_FALSE(reopened.objectForKey("UserAgent"));
    // A persistent value hides a registered one of the same key.
    reopened.registerDefaults({{"sv-SE", JsonValue::string("registered")}});
    EXPECT_EQ(*reopened.objectForKey("sv-SE"), settings("http://h/se"));
}

TEST_F(FileUserDefaultsTest, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewFile) {
    {
        FileUserDefaults defaults(path, reader);
        defaults.setObjectForKey(settings("http://h/old"), "sv-SE");
        ASSERT_TRUE(defaults.synchronize());
    }
    // A large value makes each write take long enough to be interrupted part-way.
    const std::string big(2 << 20, 'x');
    for (int round = 0; round < 12; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FileUserDefaults defaults(path, reader);
            for (int i = 0;; ++i) {
                defaults.setObjectForKey(settings("http://h/new" + std::to_string(i)), "sv-SE");
                defaults.setObjectForKey(JsonValue::string(big), "padding");
                defaults.synchronize();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        FileUserDefaults after(path, reader);
        auto value = after.objectForKey("sv-SE");
        ASSERT_TRUE(value) << "round " << round;
        auto host = value->stringMember("host");
        ASSERT_TRUE(host);
        EXPECT_TRUE(host->starts_with("http://h/old") || host->starts_with("http://h/new")) << *host;
    }
}

TEST_F(FileUserDefaultsTest, ADamagedFileReadsAsEmptyAndIsKeptAside) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "{\"sv-SE\": {\"host\": ";
    testing::CapturingLogSink log;
    FileUserDefaults defaults(path, reader);
    EXPECT_FALSE(defaults.objectForKey("sv-SE"));
    ASSERT_EQ(log.lines.size(), 1u);
    defaults.setObjectForKey(settings("http://h/se"), "sv-SE");
    ASSERT_TRUE(defaults.synchronize());
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
        if (entry.path().filename().string().starts_with("user-defaults.json.damaged-")) {
            std::ifstream in(entry.path());
            std::string contents((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(contents, "{\"sv-SE\": {\"host\": ");
            ++kept;
        }
    }
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(*FileUserDefaults(path, reader).objectForKey("sv-SE"), settings("http://h/se"));
}

}  // namespace
}  // namespace zelk
