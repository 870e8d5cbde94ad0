// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "platform/JsonWriter.h"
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

// Settings from a shop's document are stored whole: its numbers must survive a restart digit for digit.
TEST_F(FileUserDefaultsTest, NumbersFromADocumentReadBackExactlyAfterARestart) {
    const std::string document = R"({"big":12345678901234567,"zero":-0.0,"huge":1e308,"tenth":0.1})";
    {
        FileUserDefaults defaults(path, reader);
        defaults.setObjectForKey(*reader.parse(document).value, "sv-SE");
        ASSERT_TRUE(defaults.synchronize());
    }
    FileUserDefaults reopened(path, reader);
    const auto stored = reopened.objectForKey("sv-SE");
    ASSERT_TRUE(stored);
    EXPECT_EQ(JsonWriter::write(*stored),
              R"({"big":12345678901234567,"zero":-0.0,"huge":1e+308,"tenth":0.1})");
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

// Something that is no regular file where the defaults belong must not hold the launch (opening a FIFO for
// reading waits for a writer); it is kept aside like a damaged file and replaced at the next write.
TEST_F(FileUserDefaultsTest, ANonRegularFileReadsAsEmptyAtOnceAndIsKeptAside) {
    const std::pair<const char*, std::function<void(const std::string&)>> cases[] = {
        {"fifo", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }},
        {"directory", [](const std::string& at) { fs::create_directories(at); }},
    };
    for (const auto& [kind, make] : cases) {
        SCOPED_TRACE(kind);
        fs::remove_all(folder);
        fs::create_directories(fs::path(path).parent_path());
        make(path);
        testing::CapturingLogSink log;
        auto opened =
            std::async(std::launch::async, [&] { return std::make_unique<FileUserDefaults>(path, reader); });
        if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Let the blocked reader go, so the test ends.
            close(open(path.c_str(), O_WRONLY | O_NONBLOCK));
            FAIL() << "reading the defaults blocked";
        }
        std::unique_ptr<FileUserDefaults> defaults = opened.get();
        EXPECT_FALSE(defaults->objectForKey("sv-SE"));
        EXPECT_EQ(log.lines.size(), 1u);
        defaults->setObjectForKey(settings("http://h/se"), "sv-SE");
        ASSERT_TRUE(defaults->synchronize());
        EXPECT_TRUE(fs::is_regular_file(path));
        EXPECT_EQ(*FileUserDefaults(path, reader).objectForKey("sv-SE"), settings("http://h/se"));
        int kept = 0;
        for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
            kept += entry.path().filename().string().starts_with("user-defaults.json.damaged-") ? 1 : 0;
        }
        EXPECT_EQ(kept, 1);
    }
}

// A writer killed between writing its temporary file and renaming it leaves the file behind; the next start
// removes the old ones, and leaves alone a young one (another instance may be writing it) and every other
// file.
TEST_F(FileUserDefaultsTest, StaleTemporaryFilesAreRemovedAtStart) {
    const fs::path dir = fs::path(path).parent_path();
    fs::create_directories(dir);
    std::ofstream(path) << R"({"sv-SE": {"host": "http://h/se"}})";
    const struct {
        const char* name;
        bool old;
        bool removed;
    } cases[] = {
        {"user-defaults.json.Ab12Cd", true, true},
        {"user-defaults.json.XYZ789", false, false},
        {"user-defaults.json.damaged-20260101-120000", true, false},
        {"user-defaults.json.Ab12C", true, false},
        {"cookies.json.Ab12Cd", true, false},
    };
    for (const auto& c : cases) {
        std::ofstream(dir / c.name) << "{\"partial";
        if (c.old) {
            fs::last_write_time(dir / c.name, fs::file_time_type::clock::now() - std::chrono::minutes(10));
        }
    }
    FileUserDefaults defaults(path, reader);
    EXPECT_EQ(defaults.objectForKey("sv-SE")->stringMember("host"), "http://h/se");
    for (const auto& c : cases) {
        EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
    }
}

}  // namespace
}  // namespace zelk
