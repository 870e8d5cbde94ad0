// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>

#include "platform/glib/GLibRunLoop.h"
#include "platform/soup/FileCookieStorage.h"
#include "platform/soup/SoupHttpClient.h"
#include "tests/fakes/CapturingLogSink.h"
#include "tests/integration/HttpTestSupport.h"
#include "tests/integration/LoopbackServer.h"

namespace zelk {
namespace {

using ::testing::ElementsAre;
using testing::LoopbackServer;

// Checks cookie matching, ordering, change notification and persistence in the file-backed
// storage, then the same storage behind an HTTP client that talks to a loopback server. The
// fixture gives every test a fresh temporary data folder, where storages built without a path find
// their file. Building a second storage in the same test therefore plays the part of a program
// restart. Results are mostly compared as ordered "name=value" texts, so a cookie in the wrong
// position fails a test just as a wrong value does.
HttpCookie cookie(std::string name, std::string value, std::string domain, std::string path = "/",
                  std::optional<std::int64_t> expires = std::nullopt) {
    HttpCookie made;
    made.name = std::move(name);
    made.value = std::move(value);
    made.domain = std::move(domain);
    made.path = std::move(path);
    made.expires = expires;
    return made;
}

// Expiries are absolute seconds since the epoch, not durations, so the hour is added to the
// current time.
std::int64_t inAnHour() {
    return std::time(nullptr) + 3600;
}

class HttpCookieTest : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so cookies saved by one test cannot show up
    // in another. As a fixture member it also outlives the storages local to a test body.
    testing::TemporaryDataHome dataHome;
};

TEST_F(HttpCookieTest, CookiesForAUrlMatchDomainPathAndSecureFlagInStorageOrder) {
    FileCookieStorage storage;
    // The leading dot makes this cookie match example.com and its subdomains; the domains without
    // a dot below match that exact host only.
    storage.setCookie(cookie("site", "1", ".example.com"));
    storage.setCookie(cookie("host", "2", "shop.example.com"));
    storage.setCookie(cookie("account", "3", "shop.example.com", "/account"));
    HttpCookie secure = cookie("secure", "4", "shop.example.com");
    secure.secure = true;
    storage.setCookie(secure);
    storage.setCookie(cookie("other", "5", "other.example"));

    struct Case {
        std::string url;
        std::vector<std::string> sent;
    };
    // Paths match by whole segments: "/account" covers "/account" and "/account/orders" but not
    // "/accounting". Domains need a dot boundary too, so badexample.com gets nothing although it
    // ends in "example.com". Letter case of the host, the port and the query play no part, and
    // text that is no URL yields an empty list.
    const std::vector<Case> cases = {
        {"http://shop.example.com/", {"site=1", "host=2"}},
        {"https://shop.example.com/account/orders?x=1", {"site=1", "host=2", "account=3", "secure=4"}},
        {"http://shop.example.com/account", {"site=1", "host=2", "account=3"}},
        {"http://shop.example.com/accounting", {"site=1", "host=2"}},
        {"http://SHOP.Example.com/", {"site=1", "host=2"}},
        {"http://example.com/", {"site=1"}},
        {"http://deep.www.example.com/", {"site=1"}},
        {"http://sub.shop.example.com/", {"site=1"}},  // a host-only cookie stays with its host
        {"http://badexample.com/", {}},
        {"http://other.example:8080/", {"other=5"}},
        {"not a url", {}},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(testing::cookieTexts(storage.cookiesForUrl(testCase.url)), testCase.sent) << testCase.url;
    }
}

TEST_F(HttpCookieTest, OrderIsCreationOrderAndReplacingKeepsThePlaceWhileObserversSeeEveryChange) {
    FileCookieStorage storage;
    std::vector<std::string> changes;
    // The lambda writes into a local vector by reference. "+" marks a cookie that was set and "-"
    // one that was removed.
    const auto id = storage.addChangeObserver([&](const HttpCookie& changed, bool removed) {
        changes.push_back((removed ? "-" : "+") + changed.name + "=" + changed.value);
    });
    storage.setCookie(cookie("a", "1", "shop.example"));
    storage.setCookie(cookie("b", "2", "shop.example"));
    storage.setCookie(cookie("a", "1", "other.example"));  // same name, other domain: a cookie of its own
    storage.setCookie(cookie("c", "3", "shop.example"));
    // Replaces the value in the second slot instead of appending, and observers get a single
    // "+b=20" with no removal of "b=2" before it.
    storage.setCookie(cookie("b", "20", "shop.example"));
    EXPECT_THAT(testing::cookieTexts(storage.cookies()), ElementsAre("a=1", "b=20", "a=1", "c=3"));
    EXPECT_EQ(storage.cookies()[2].domain, "other.example");

    storage.deleteCookie(cookie("a", "", "shop.example"));
    storage.deleteCookie(cookie("nothing", "", "shop.example"));  // absent: no change, no notification
    // An expiry in the past is how a server deletes a cookie.
    storage.setCookie(cookie("c", "", "shop.example", "/", std::time(nullptr) - 10));
    EXPECT_THAT(testing::cookieTexts(storage.cookies()), ElementsAre("b=20", "a=1"));
    // Removals report the stored cookie, not the argument: "a" and "c" were deleted with empty
    // values, yet observers see "-a=1" and "-c=3".
    EXPECT_THAT(changes, ElementsAre("+a=1", "+b=2", "+a=1", "+c=3", "+b=20", "-a=1", "-c=3"));

    storage.removeChangeObserver(id);
    storage.setCookie(cookie("d", "4", "shop.example"));
    // Still the seven changes listed above, because "d" was set after the observer had been
    // removed.
    EXPECT_EQ(changes.size(), 7u);
}

TEST_F(HttpCookieTest, CookiesWithAnExpirySurviveARestartInOrderAndSessionCookiesDoNot) {
    const std::string path = FileCookieStorage::defaultPath();
    EXPECT_EQ(path, dataHome.folder() + "/zelk/cookies.json");
    // One expiry for all, so that a second boundary passing mid-test cannot make them differ.
    const auto expiry = inAnHour();
    {
        // The inner scope ends this storage before another one reads the file, as a program exit
        // would.
        FileCookieStorage storage;
        storage.setCookie(cookie("first", "1", "shop.example", "/", expiry));
        storage.setCookie(cookie("session", "2", "shop.example"));
        HttpCookie flagged = cookie("second", "3", ".example.com", "/account", expiry);
        flagged.secure = true;
        flagged.httpOnly = true;
        storage.setCookie(flagged);
        storage.setCookie(cookie("gone", "4", "shop.example", "/", expiry));
        storage.deleteCookie(cookie("gone", "", "shop.example"));
        // Setting "first" again must keep it ahead of "second" in the file as well as in memory.
        storage.setCookie(cookie("first", "10", "shop.example", "/", expiry));
    }
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits. Cookies can carry login sessions, so only the owner may
    // read or write the file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    FileCookieStorage restarted;
    const std::vector<HttpCookie> kept = restarted.cookies();
    EXPECT_THAT(testing::cookieTexts(kept), ElementsAre("first=10", "second=3"));
    // An ASSERT, because the lines below index kept[1] and must not run on a shorter list.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].domain, ".example.com");
    EXPECT_EQ(kept[1].path, "/account");
    EXPECT_EQ(kept[1].expires, kept[0].expires);
    EXPECT_TRUE(kept[1].secure);
    EXPECT_TRUE(kept[1].httpOnly);
    EXPECT_FALSE(kept[0].secure);

    // The folder follows the environment at every call.
    const testing::TemporaryDataHome other;
    // From here on a new storage looks in the second folder, where no cookie file exists; that
    // counts as an empty storage.
    EXPECT_EQ(FileCookieStorage::defaultPath(), other.folder() + "/zelk/cookies.json");
    EXPECT_TRUE(FileCookieStorage().cookies().empty());
}

TEST_F(HttpCookieTest, ExpiredOrBrokenEntriesOfTheFileAreSkippedAndADamagedFileStartsEmpty) {
    const std::string path = FileCookieStorage::defaultPath();
    // No storage has run yet in this test, and std::ofstream does not create missing folders.
    g_mkdir_with_parents((dataHome.folder() + "/zelk").c_str(), 0700);
    const std::string later = std::to_string(inAnHour());
    // Of the six entries only the first and last are usable. The others have an expiry long past
    // (1000 seconds after the epoch), no name, a text as expiry, or are no object at all; each is
    // dropped without losing its neighbours. The temporary stream closes at the end of the
    // statement, so the file is complete before it is read.
    std::ofstream(path) << R"({"cookies": [
        {"name": "kept", "value": "1", "domain": "shop.example", "path": "/", "expires": )" +
                               later + R"(},
        {"name": "expired", "value": "2", "domain": "shop.example", "path": "/", "expires": 1000},
        {"value": "3", "domain": "shop.example", "path": "/", "expires": )" +
                               later + R"(},
        {"name": "text expiry", "value": "4", "domain": "shop.example", "path": "/", "expires": "soon"},
        "not a cookie",
        {"name": "kept too", "value": "5", "domain": "shop.example", "path": "/", "expires": )" +
                               later + R"(}
    ]})";
    EXPECT_THAT(testing::cookieTexts(FileCookieStorage().cookies()), ElementsAre("kept=1", "kept too=5"));

    const std::string damaged = "{\"cookies\": [ {\"name\": ";
    // Opening the stream truncates the earlier file, leaving JSON that breaks off in the middle
    // and cannot be parsed at all.
    std::ofstream(path) << damaged;
    // Must exist before the storage below, whose log lines about the damaged file are checked at
    // the end.
    testing::CapturingLogSink log;
    {
        FileCookieStorage storage;
        EXPECT_TRUE(storage.cookies().empty());
        // The expiry is needed here: a session cookie would not reach the file and the next check
        // would find nothing.
        storage.setCookie(cookie("fresh", "1", "shop.example", "/", inAnHour()));
    }
    EXPECT_THAT(testing::cookieTexts(FileCookieStorage().cookies()), ElementsAre("fresh=1"));
    // The damaged file was kept aside, not overwritten.
    ASSERT_EQ(log.lines.size(), 2u);
    const std::string prefix = "damaged cookies kept as ";
    // rfind with position 0 can only match at the start, so this tests for the prefix; the rest of
    // the line is the path of the kept copy.
    ASSERT_EQ(log.lines[1].rfind(prefix, 0), 0u) << log.lines[1];
    // g_autofree releases the buffer on every way out, including a failed ASSERT.
    g_autofree gchar* kept = nullptr;
    ASSERT_TRUE(g_file_get_contents(log.lines[1].substr(prefix.size()).c_str(), &kept, nullptr, nullptr));
    EXPECT_EQ(kept, damaged);
}

TEST_F(HttpCookieTest, RequestsSendTheStoredCookiesAndStoreWhatResponsesSet) {
    LoopbackServer server([](LoopbackServer::Exchange& exchange) {
        if (exchange.request.target == "/set") {
            // Without a Domain attribute a cookie belongs to the answering host. Max-Age=0 deletes
            // "b", and "elsewhere" is refused because its domain does not cover 127.0.0.1.
            exchange.respond(
                200, "set",
                {"Set-Cookie: c=3; Path=/", "Set-Cookie: p=4; Max-Age=3600",
                 "Set-Cookie: a=9; Expires=Wed, 01 Jan 2098 00:00:00 GMT", "Set-Cookie: b=; Max-Age=0",
                 "Set-Cookie: elsewhere=5; Domain=other.example", "Set-Cookie: deep=6; Path=/deep"});
        } else {
            exchange.respond(200, "page");
        }
    });
    FileCookieStorage storage;
    storage.setCookie(cookie("a", "1", "127.0.0.1"));
    storage.setCookie(cookie("b", "2", "127.0.0.1"));
    storage.setCookie(cookie("x", "0", "shop.example"));
    GLibRunLoop runLoop;
    SoupHttpClient client(testing::httpTestSystemInfo(), storage, runLoop);

    // The three requests run one after another and mix synchronous with asynchronous sending, so
    // cookies set through one way must be visible to the other.
    ASSERT_TRUE(client.sendSynchronousGet(server.url("/set")).response);
    ASSERT_TRUE(testing::getAndWait(client, server.url("/page")).response);
    ASSERT_TRUE(client.sendSynchronousGet(server.url("/deep/er")).response);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_THAT(requests[0].headerValues("Cookie"), ElementsAre("a=1; b=2"));
    // Replaced in its place, deleted, added at the end; not for another domain.
    EXPECT_THAT(requests[1].headerValues("Cookie"), ElementsAre("a=9; c=3; p=4"));
    // "deep" joins only now, since /deep/er lies under its path and /page did not. All cookies
    // travel in one header.
    EXPECT_THAT(requests[2].headerValues("Cookie"), ElementsAre("a=9; c=3; p=4; deep=6"));
    EXPECT_THAT(testing::cookieTexts(storage.cookies()), ElementsAre("a=9", "x=0", "c=3", "p=4", "deep=6"));
    // Only "a" and "p" have an expiry, so only they are in the file. "a" began as a session cookie
    // and became persistent through the Expires attribute of the response.
    EXPECT_THAT(testing::cookieTexts(FileCookieStorage().cookies()), ElementsAre("a=9", "p=4"));
}

TEST_F(HttpCookieTest, EveryRedirectHopStoresItsCookiesAndSendsTheCookiesOfItsOwnUrl) {
    LoopbackServer server([](LoopbackServer::Exchange& exchange) {
        const std::string& target = exchange.request.target;
        if (target == "/start") {
            exchange.respond(
                302, "", {"Location: /next/page", "Set-Cookie: hop=1", "Set-Cookie: scoped=2; Path=/next"});
        } else if (target == "/next/page") {
            // Path=/ is needed for "next" to reach /final; by default it would be limited to
            // /next, the folder of this URL.
            exchange.respond(303, "", {"Location: /final", "Set-Cookie: next=3; Path=/"});
        } else {
            exchange.respond(200, "final");
        }
    });
    FileCookieStorage storage;
    GLibRunLoop runLoop;
    SoupHttpClient client(testing::httpTestSystemInfo(), storage, runLoop);
    // One call follows both redirects, /start to /next/page to /final, and returns only the last
    // response.
    const testing::AsyncOutcome outcome = testing::getAndWait(client, server.url("/start"));
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->body, "final");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[0].headerValues("Cookie").empty());
    // The default path of a cookie is the folder of the URL that set it: "/" for /start.
    EXPECT_THAT(requests[1].headerValues("Cookie"), ElementsAre("hop=1; scoped=2"));
    // "scoped" is left out because /final is not under /next, though the storage still holds it.
    EXPECT_THAT(requests[2].headerValues("Cookie"), ElementsAre("hop=1; next=3"));
    EXPECT_THAT(testing::cookieTexts(storage.cookies()), ElementsAre("hop=1", "scoped=2", "next=3"));
}

}  // namespace
}  // namespace zelk
