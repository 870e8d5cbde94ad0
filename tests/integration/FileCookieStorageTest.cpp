// SPDX-License-Identifier: GPL-3.0-or-later
#include <glib/gstdio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <fstream>

#include "platform/soup/FileCookieStorage.h"
#include "tests/fakes/FakeRunLoop.h"
#include "tests/integration/HttpTestSupport.h"

namespace zelk {
namespace {

using ::testing::ElementsAre;
using Seconds = RunLoop::Seconds;

// Exercises the cookie storage that keeps its cookies in a file: what it accepts, how lookups and
// eviction are ordered, when it writes, how two instances merge, and what it does with odd files
// at start. cookie builds one that lasts an hour; passing nullopt makes a session cookie, which
// the file does not keep. Stored state is checked through cookies() and, for what reached the
// disk, through another storage opened on the same path.
HttpCookie cookie(std::string name, std::string value, std::string domain = "shop.example",
                  std::optional<std::int64_t> expires = std::time(nullptr) + 3600) {
    HttpCookie made;
    made.name = std::move(name);
    made.value = std::move(value);
    made.domain = std::move(domain);
    made.expires = expires;
    return made;
}

// A missing file reads as "" just as an empty one does, which is how the tests see that nothing
// has been written yet.
std::string fileText(const std::string& path) {
    g_autofree gchar* contents = nullptr;
    return g_file_get_contents(path.c_str(), &contents, nullptr, nullptr) ? contents : "";
}

class FileCookieStorageTest : public ::testing::Test {
  protected:
    // Must stay before path: members are built in this order, and defaultPath() has to be asked
    // while the temporary data home is in place.
    testing::TemporaryDataHome dataHome;
    const std::string path = FileCookieStorage::defaultPath();
};

TEST_F(FileCookieStorageTest, RefusesNamelessBrokenAndOversizedCookies) {
    FileCookieStorage storage;
    // Name and value count together: "size" takes 4 of the 4,096 bytes and leaves 4,092 for the
    // value.
    const std::string fits(FileCookieStorage::maxCookieBytes - 4, 'v');
    struct Case {
        HttpCookie cookie;
        bool stored;
    };
    // Strings with a null byte are given with their length, since a plain literal would end at the
    // null.
    const std::vector<Case> cases = {
        {cookie("", "value"), false},
        {cookie("name", "a\r\nSet-Cookie: x=1"), false},
        {cookie("name", "line\nbreak"), false},
        {cookie("na\rme", "value"), false},
        {cookie(std::string("nul\0", 4), "value"), false},
        {cookie("name", std::string("nul\0value", 9)), false},
        {cookie("size", fits + "x"), false},  // 4 + 4,093 bytes
        {cookie("size", fits), true},         // exactly 4,096
        {cookie("plain", "value"), true},
    };
    // setCookie receives the refused cookies too and must drop them, so the list after the loop
    // has to agree with isStorable.
    for (const Case& testCase : cases) {
        EXPECT_EQ(FileCookieStorage::isStorable(testCase.cookie), testCase.stored) << testCase.cookie.name;
        storage.setCookie(testCase.cookie);
    }
    EXPECT_EQ(testing::cookieTexts(storage.cookies()),
              (std::vector<std::string>{"size=" + fits, "plain=value"}));
    EXPECT_EQ(storage.cookiesForUrl("http://shop.example/").size(), 2u);
}

TEST_F(FileCookieStorageTest, LookupsByNameAndIdentitySeeStorageOrderAndSkipExpiredCookies) {
    FileCookieStorage storage;
    HttpCookie expiring = cookie("currentLocale", "da-DK", "old.example");
    storage.setCookie(expiring);
    storage.setCookie(cookie("currentLocale", "sv-SE", "shop.example"));
    storage.setCookie(cookie("currentLocale", "fi-FI", "other.example"));
    ASSERT_TRUE(storage.firstCookieNamed("currentLocale"));
    // The same name exists on three domains; the one stored first wins.
    EXPECT_EQ(storage.firstCookieNamed("currentLocale")->value, "da-DK");
    EXPECT_FALSE(storage.firstCookieNamed("currentlocale")) << "case matters";
    EXPECT_FALSE(storage.firstCookieNamed("basketCount"));
    // The cookie passed in has an empty value, so the match can't depend on the value.
    EXPECT_EQ(storage.cookieWithIdentity(cookie("currentLocale", "", "other.example"))->value, "fi-FI");

    storage.deleteCookie(expiring);
    EXPECT_EQ(storage.firstCookieNamed("currentLocale")->value, "sv-SE");
    // A cookie that expires while stored is seen no more.
    FileCookieStorage second(dataHome.folder() + "/second.json");
    // Expiry times are whole seconds: one second ahead may be a millisecond away, and the first look below
    // would see it expired already on a busy machine.
    const std::int64_t soon = std::time(nullptr) + 2;
    second.setCookie(cookie("currentLocale", "nb-NO", "soon.example", soon));
    second.setCookie(cookie("currentLocale", "de-DE", "later.example"));
    EXPECT_EQ(second.firstCookieNamed("currentLocale")->value, "nb-NO");
    // Ends once the clock reads soon itself, so a cookie must count as expired in its expiry
    // second, not one later.
    while (std::time(nullptr) < soon) {
        g_usleep(20000);
    }
    EXPECT_EQ(second.firstCookieNamed("currentLocale")->value, "de-DE");
    EXPECT_FALSE(second.cookieWithIdentity(cookie("currentLocale", "", "soon.example")));
}

TEST_F(FileCookieStorageTest, PerDomainAndTotalLimitsEvictTheLeastRecentlyUsedCookie) {
    FileCookieStorage storage(dataHome.folder() + "/limits.json", nullptr);
    std::vector<std::string> removed;
    storage.addChangeObserver([&](const HttpCookie& changed, bool gone) {
        if (gone) {
            removed.push_back(changed.name + "@" + changed.domain);
        }
    });
    // The subdomains of one registrable domain share its 180: even ones on m.shop.example, odd ones on
    // .shop.example.
    for (std::size_t index = 0; index < FileCookieStorage::maxCookiesPerDomain; ++index) {
        storage.setCookie(cookie("c" + std::to_string(index), "1",
                                 index % 2 ? ".shop.example" : "m.shop.example", std::nullopt));
    }
    storage.setCookie(cookie("elsewhere", "1", "other.example", std::nullopt));
    // Being sent counts as use (the odd ones go to www.shop.example), and so does being replaced (c0): c2 is
    // now the one used longest ago.
    EXPECT_EQ(storage.cookiesForUrl("http://www.shop.example/").size(),
              FileCookieStorage::maxCookiesPerDomain / 2);
    storage.setCookie(cookie("c0", "2", "m.shop.example", std::nullopt));
    storage.setCookie(cookie("new", "1", "www.shop.example", std::nullopt));
    // Replacing c0 must not be reported as a removal, so the eviction of c2 is the only entry.
    EXPECT_EQ(removed, (std::vector<std::string>{"c2@m.shop.example"}));
    // The full 180 for shop.example plus the one on other.example, which does not count towards
    // them.
    EXPECT_EQ(storage.cookies().size(), FileCookieStorage::maxCookiesPerDomain + 1);
    EXPECT_TRUE(storage.firstCookieNamed("new"));
    EXPECT_TRUE(storage.firstCookieNamed("elsewhere"));

    // In all: the least recently used of every domain goes.
    removed.clear();
    std::size_t site = 0;
    while (storage.cookies().size() < FileCookieStorage::maxCookies) {
        // Puts at most 100 cookies on each site, below the limit of 180 per domain, so only the
        // total limit can evict. The current size makes each name unique.
        storage.setCookie(cookie("n" + std::to_string(storage.cookies().size()), "1",
                                 "site" + std::to_string(site++ / 100) + ".example", std::nullopt));
    }
    storage.setCookie(cookie("last", "1", "final.example", std::nullopt));
    EXPECT_EQ(storage.cookies().size(), FileCookieStorage::maxCookies);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], "c4@m.shop.example");  // the oldest use left: set once, never sent
}

TEST_F(FileCookieStorageTest, WritesAreCoalescedOnTheRunLoopAndFlushedWhenTheStorageGoes) {
    testing::FakeRunLoop runLoop;
    {
        // The inner scope ends the storage while runLoop still lives, so the checks after it see
        // what the destructor did.
        FileCookieStorage storage(path, &runLoop);
        for (int index = 0; index < 50; ++index) {
            storage.setCookie(cookie("basketCount", std::to_string(index)));
        }
        storage.setCookie(cookie("session", "1", "shop.example", std::nullopt));
        EXPECT_EQ(fileText(path), "") << "nothing written inside setCookie";
        EXPECT_TRUE(storage.hasUnwrittenChanges());
        // Stops just short of the delay: fifty changes must still be unwritten here, and the last
        // hundredth then brings a single write with the final value.
        runLoop.advance(FileCookieStorage::writeDelay * 0.99);
        EXPECT_EQ(fileText(path), "");
        runLoop.advance(FileCookieStorage::writeDelay * 0.01);
        EXPECT_THAT(fileText(path), ::testing::HasSubstr("\"49\""));
        EXPECT_FALSE(storage.hasUnwrittenChanges());
        EXPECT_EQ(runLoop.pendingTimers(), 0u);

        // Left unwritten on purpose when the scope ends, so only the destructor can bring it to
        // the file.
        storage.setCookie(cookie("currentLocale", "sv-SE"));
    }
    // A timer left behind would call into a storage that no longer exists.
    EXPECT_EQ(runLoop.pendingTimers(), 0u);
    // The session cookie is missing because it has no expiry date.
    EXPECT_THAT(testing::cookieTexts(FileCookieStorage(path).cookies()),
                ElementsAre("basketCount=49", "currentLocale=sv-SE"));
}

TEST_F(FileCookieStorageTest, TwoInstancesSharingTheFileKeepEachOthersCookies) {
    // No run loop is given, so each change reaches the file at once; the steps below depend on
    // that order.
    FileCookieStorage first(path);
    first.setCookie(cookie("shared", "1"));
    first.setCookie(cookie("doomed", "1"));
    FileCookieStorage second(path);  // started while the first runs: reads what it wrote
    std::vector<std::string> secondHeard;
    second.addChangeObserver([&](const HttpCookie& changed, bool removed) {
        secondHeard.push_back((removed ? "-" : "+") + changed.name + "=" + changed.value);
    });

    first.setCookie(cookie("fromFirst", "1"));
    second.setCookie(cookie("fromSecond", "2"));  // merges: takes over fromFirst
    first.deleteCookie(cookie("doomed", ""));
    first.setCookie(cookie("shared", "first's"));    // merges: takes over fromSecond
    second.setCookie(cookie("shared", "second's"));  // its own change wins; doomed goes

    EXPECT_THAT(testing::cookieTexts(FileCookieStorage(path).cookies()),
                ElementsAre("shared=second's", "fromSecond=2", "fromFirst=1"));
    EXPECT_THAT(testing::cookieTexts(second.cookies()),
                ElementsAre("shared=second's", "fromSecond=2", "fromFirst=1"));
    // Each merge reports the instance's own change first and then what it took over. The value
    // "first's" is never heard, because second's own change to the same cookie wins.
    EXPECT_THAT(secondHeard, ElementsAre("+fromSecond=2", "+fromFirst=1", "+shared=second's", "-doomed=1"));
}

TEST_F(FileCookieStorageTest, StaleTemporaryFilesOfAKilledWriterAreRemovedAtStart) {
    // The folder must be made by hand, as no storage has run yet.
    g_mkdir_with_parents((dataHome.folder() + "/zelk").c_str(), 0700);
    const std::string stale = path + ".Ab12Cd";
    const std::string fresh = path + ".Xy34Zw";    // another instance may be writing it right now
    const std::string unrelated = path + ".lock";  // not a temporary file
    for (const std::string& file : {stale, fresh, unrelated}) {
        std::ofstream(file) << "{\"cookies\": [";
    }
    const struct utimbuf longAgo { std::time(nullptr) - 3600, std::time(nullptr) - 3600 };
    ASSERT_EQ(utime(stale.c_str(), &longAgo), 0);
    // As old as the stale file, so it can survive only because of its name, not its age.
    ASSERT_EQ(utime(unrelated.c_str(), &longAgo), 0);

    FileCookieStorage storage;
    EXPECT_FALSE(g_file_test(stale.c_str(), G_FILE_TEST_EXISTS));
    EXPECT_TRUE(g_file_test(fresh.c_str(), G_FILE_TEST_EXISTS));
    EXPECT_TRUE(g_file_test(unrelated.c_str(), G_FILE_TEST_EXISTS));
}

TEST_F(FileCookieStorageTest, AFifoInPlaceOfTheFileIsKeptAsideWithoutBlocking) {
    g_mkdir_with_parents((dataHome.folder() + "/zelk").c_str(), 0700);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    {
        FileCookieStorage storage;  // would wait for a writer for ever if it opened the FIFO to read
        EXPECT_TRUE(storage.cookies().empty());
        storage.setCookie(cookie("fresh", "1"));
    }
    // A new storage reads the cookie back, so a regular file must now stand where the FIFO was.
    EXPECT_THAT(testing::cookieTexts(FileCookieStorage().cookies()), ElementsAre("fresh=1"));
}

// A cookie file up to the bound is read; one over it is not read at all but kept aside, as a damaged one.
TEST_F(FileCookieStorageTest, AFileOverTheBoundIsKeptAsideUnread) {
    { FileCookieStorage().setCookie(cookie("kept", "1")); }
    const std::string written = fileText(path);
    // The padding is inserted at index 1, which is right only if the object's brace is the first
    // character.
    ASSERT_EQ(written.front(), '{');
    for (const std::size_t size : {FileCookieStorage::maxFileBytes, FileCookieStorage::maxFileBytes + 1}) {
        std::string padded = written;
        // The key, quotes, colon and comma take 9 characters ("pad":" is 7 and ", is 2), so the
        // filler is size minus the old text minus 9.
        padded.insert(1, "\"pad\":\"" + std::string(size - written.size() - 9, 'x') + "\",");
        ASSERT_EQ(padded.size(), size);
        ASSERT_TRUE(
            g_file_set_contents(path.c_str(), padded.data(), static_cast<gssize>(padded.size()), nullptr));
        const bool over = size > FileCookieStorage::maxFileBytes;
        {
            FileCookieStorage storage;
            EXPECT_EQ(testing::cookieTexts(storage.cookies()).size(), over ? 0u : 1u) << size;
        }
        // Counted after the storage is gone. The fitting size runs first and must leave no file
        // aside, so the single one found in the second round belongs to the oversized file.
        g_autoptr(GDir) folder = g_dir_open((dataHome.folder() + "/zelk").c_str(), 0, nullptr);
        std::size_t aside = 0;
        while (const char* name = g_dir_read_name(folder)) {
            aside += std::string(name).rfind("cookies.json.damaged-", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(aside, over ? 1u : 0u) << size;
    }
}

}  // namespace
}  // namespace zelk
