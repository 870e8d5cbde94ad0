// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "platform/StandardUserAgent.h"
#include "platform/glib/GLibRunLoop.h"
#include "platform/soup/FileCookieStorage.h"
#include "platform/soup/SoupHttpClient.h"
#include "tests/fakes/CapturingLogSink.h"
#include "tests/integration/HttpTestSupport.h"
#include "tests/integration/LoopbackServer.h"

namespace zelk {
namespace {

using namespace std::chrono_literals;
using testing::AsyncOutcome;
using testing::getAndWait;
using ::testing::HasSubstr;
using testing::LoopbackServer;
using testing::runMainLoopFor;
using testing::runMainLoopUntil;
using Clock = std::chrono::steady_clock;

class HttpClientTest : public ::testing::Test {
  protected:
    std::unique_ptr<SoupHttpClient> makeClient(
        SoupHttpClient::Seconds timeout = SoupHttpClient::Seconds(10)) {
        return std::make_unique<SoupHttpClient>(testing::httpTestSystemInfo(), cookies, runLoop, timeout);
    }

    testing::TemporaryDataHome dataHome;
    GLibRunLoop runLoop;
    FileCookieStorage cookies{FileCookieStorage::defaultPath()};
};

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST_F(HttpClientTest, EveryRequestCarriesTheUserAgentOneBytePerCharacterAndAcceptsGzipOnly) {
    LoopbackServer server([](LoopbackServer::Exchange& exchange) { exchange.respond(200, "ok"); });
    auto client = makeClient();
    const std::string standard = client->defaultUserAgent();
    EXPECT_EQ(standard, standardUserAgent(testing::httpTestSystemInfo()));

    struct Case {
        std::optional<std::string> userAgent;  // set before the request; absent keeps the standard one
        std::string wireBytes;
    };
    const std::vector<Case> cases = {
        // The name's UTF-8 bytes were taken as ISO-8859-1 characters; one byte each, they are UTF-8 again.
        {std::nullopt, "Zelk\xC3\xA5 2.0 rv:2.0.1 (TestBook; Debian GNU/Linux 12; sv_SE)"},
        {"Zelk App, Mozilla/5.0 " + standard + " like AppleWebKit",
         "Zelk App, Mozilla/5.0 Zelk\xC3\xA5 2.0 rv:2.0.1 (TestBook; Debian GNU/Linux 12; sv_SE) like "
         "AppleWebKit"},
        {"Caf\u00e9/1.0", "Caf\xE9/1.0"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.wireBytes);
        if (testCase.userAgent) {
            client->setDefaultUserAgent(*testCase.userAgent);
        }
        const HttpResult synchronous = client->sendSynchronousGet(server.url("/sync"));
        ASSERT_TRUE(synchronous.response);
        const AsyncOutcome asynchronous = getAndWait(*client, server.url("/async"));
        ASSERT_TRUE(asynchronous.response);
        const auto requests = server.requests();
        ASSERT_GE(requests.size(), 2u);
        for (const auto& request : {requests[requests.size() - 2], requests.back()}) {
            EXPECT_THAT(request.headerValues("User-Agent"), ::testing::ElementsAre(testCase.wireBytes));
            EXPECT_THAT(request.headerValues("Accept-Encoding"), ::testing::ElementsAre("gzip"));
            EXPECT_TRUE(request.headerValues("Cookie").empty());
        }
    }
}

TEST_F(HttpClientTest, GzipBodiesAreInflatedAndDamagedTruncatedOrOversizedBodiesFail) {
    const std::string text = R"({"productList":{"byProduct":[{"title":"Soffa","href":"/p/1"}]}})";
    const std::string packed = testing::gzipped(text);
    std::string badChecksum = packed;
    badChecksum[badChecksum.size() - 6] ^= 0x55;
    constexpr std::size_t cap = HttpRequestOptions::defaultMaxBodySize;
    const std::string packedCap = testing::gzipped(std::string(cap, 'z'));

    struct Case {
        std::string name;
        std::string body;
        const char* contentEncoding;
        std::optional<std::string> expectedBody;  // absent: the request fails
        std::string errorText;
    };
    const std::vector<Case> cases = {
        {"gzip", packed, "gzip", text, ""},
        {"two gzip members", packed + testing::gzipped("[1]"), "gzip", text + "[1]", ""},
        {"identity body that looks like gzip is not touched", packed, nullptr, packed, ""},
        {"checksum and length missing", packed.substr(0, packed.size() - 8), "gzip", std::nullopt,
         "truncated"},
        {"cut in the middle", packed.substr(0, packed.size() / 2), "gzip", std::nullopt, "truncated"},
        {"bad checksum", badChecksum, "gzip", std::nullopt, "damaged"},
        {"not gzip at all", text, "gzip", std::nullopt, "damaged"},
        {"exactly at the cap", packedCap, "gzip", std::string(cap, 'z'), ""},
        {"one byte over the cap", packedCap + testing::gzipped("z"), "gzip", std::nullopt, "32 MiB"},
        {"identity over the cap", std::string(cap + 1, 'z'), nullptr, std::nullopt, "32 MiB"},
        {"an encoding not asked for", text, "br", std::nullopt, "not asked for"},
    };
    LoopbackServer server([&](LoopbackServer::Exchange& exchange) {
        const Case& testCase = cases.at(std::stoul(exchange.request.target.substr(1)));
        std::vector<std::string> headers;
        if (testCase.contentEncoding) {
            headers.push_back(std::string("Content-Encoding: ") + testCase.contentEncoding);
        }
        exchange.respond(200, testCase.body, headers);
    });
    auto client = makeClient();
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& testCase = cases[index];
        SCOPED_TRACE(testCase.name);
        const HttpResult result = client->sendSynchronousGet(server.url("/" + std::to_string(index)));
        if (testCase.expectedBody) {
            ASSERT_TRUE(result.response) << (result.error ? result.error->description : "");
            EXPECT_TRUE(result.response->body == *testCase.expectedBody);
            EXPECT_EQ(result.response->body.size(), testCase.expectedBody->size());
        } else {
            EXPECT_FALSE(result.response);
            ASSERT_TRUE(result.error);
            EXPECT_THAT(result.error->description, HasSubstr(testCase.errorText));
            EXPECT_EQ(result.error->kind == HttpError::Kind::bodyTooLarge, testCase.errorText == "32 MiB");
        }
    }
}

TEST_F(HttpClientTest, TheBodyCapIsSetPerRequestCountsRawAndInflatedBytesAndFailsAsTooLarge) {
    constexpr std::size_t small = 1000;
    constexpr std::size_t large = 64 * 1024 * 1024;
    const std::string overDefault(HttpRequestOptions::defaultMaxBodySize + 1, 'z');
    std::string incompressible;
    std::uint32_t state = 1;
    for (std::size_t index = 0; index < 990; ++index) {
        state = state * 1103515245u + 12345u;
        incompressible.push_back(static_cast<char>(state >> 24));
    }
    ASSERT_GT(testing::gzipped(incompressible).size(), small);

    struct Case {
        std::string name;
        std::size_t cap;
        std::string body;  // as sent
        bool gzip;
        bool chunked;
        bool fits;
    };
    const std::vector<Case> cases = {
        {"exactly at a small cap", small, std::string(small, 'a'), false, false, true},
        {"over a small cap, announced by its length", small, std::string(small + 1, 'a'), false, false,
         false},
        {"over a small cap, chunked", small, std::string(small + 1, 'a'), false, true, false},
        {"inflated over a small cap", small, testing::gzipped(std::string(small + 1, 'a')), true, true,
         false},
        {"raw bytes over a small cap", small, testing::gzipped(incompressible), true, true, false},
        {"over the default, under a large cap", large, overDefault, false, false, true},
        {"inflated over the default, under a large cap", large, testing::gzipped(overDefault), true, false,
         true},
    };
    LoopbackServer server([&](LoopbackServer::Exchange& exchange) {
        const std::string& target = exchange.request.target;
        const Case& testCase = cases.at(std::stoul(target.substr(1, target.find('?') - 1)));
        const std::string encoding = testCase.gzip ? "Content-Encoding: gzip\r\n" : "";
        if (!testCase.chunked) {
            exchange.write("HTTP/1.1 200 OK\r\n" + encoding + "Content-Length: " +
                           std::to_string(testCase.body.size()) + "\r\n\r\n" + testCase.body);
            return;
        }
        exchange.write("HTTP/1.1 200 OK\r\n" + encoding + "Transfer-Encoding: chunked\r\n\r\n");
        for (std::size_t at = 0; at < testCase.body.size(); at += 100) {
            const std::string piece = testCase.body.substr(at, 100);
            char size[16];
            std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
            if (!exchange.write(size + piece + "\r\n")) {
                return;
            }
        }
        exchange.write("0\r\n\r\n");
    });
    auto client = makeClient();
    testing::CapturingLogSink log;
    std::size_t tooLarge = 0;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& testCase = cases[index];
        SCOPED_TRACE(testCase.name);
        const std::string url = server.url("/" + std::to_string(index) + "?session=secret");
        HttpRequestOptions options;
        options.maxBodySize = testCase.cap;
        const HttpResult synchronous = client->sendSynchronousGet(url, options);
        AsyncOutcome asynchronous;
        client->sendAsynchronousGet(
            url, [&](const HttpResponse& response) { asynchronous.response = response; },
            [&](const HttpError& error) { asynchronous.error = error; }, options);
        ASSERT_TRUE(runMainLoopUntil([&] { return asynchronous.response || asynchronous.error; }));
        for (const auto& [response, error] : {std::pair(synchronous.response, synchronous.error),
                                              std::pair(asynchronous.response, asynchronous.error)}) {
            if (testCase.fits) {
                ASSERT_TRUE(response) << error->description;
                EXPECT_EQ(response->body.size(), testCase.gzip ? overDefault.size() : testCase.body.size());
            } else {
                ASSERT_TRUE(error);
                EXPECT_EQ(error->kind, HttpError::Kind::bodyTooLarge) << error->description;
                EXPECT_THAT(error->description, HasSubstr("larger than 1000 bytes"));
                ++tooLarge;
            }
        }
    }
    // One line of its own for each body over its cap, without the query.
    std::size_t logged = 0;
    for (const std::string& line : log.lines) {
        if (line.find("response body over its limit of 1000 bytes: http://127.0.0.1:") == 0) {
            ++logged;
        }
        EXPECT_THAT(line, ::testing::Not(HasSubstr("secret")));
    }
    EXPECT_EQ(logged, tooLarge);
}

TEST_F(HttpClientTest, ADeadlineEndsARequestThatKeepsTrickling) {
    LoopbackServer server([](LoopbackServer::Exchange& exchange) {
        exchange.write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        for (int chunk = 0; chunk < 40; ++chunk) {
            if (!exchange.pause(50ms) || !exchange.write("1\r\nx\r\n")) {
                return;
            }
        }
        exchange.write("0\r\n\r\n");
    });
    auto client = makeClient();
    HttpRequestOptions options;
    options.deadline = 300ms;

    auto start = Clock::now();
    const HttpResult synchronous = client->sendSynchronousGet(server.url("/sync"), options);
    EXPECT_LT(secondsSince(start), 1.0);
    EXPECT_GE(secondsSince(start), 0.28);
    ASSERT_TRUE(synchronous.error);
    EXPECT_THAT(synchronous.error->description, HasSubstr("longer than its limit of 0.3 seconds"));

    start = Clock::now();
    AsyncOutcome asynchronous;
    client->sendAsynchronousGet(
        server.url("/async"), [&](const HttpResponse& response) { asynchronous.response = response; },
        [&](const HttpError& error) { asynchronous.error = error; }, options);
    ASSERT_TRUE(runMainLoopUntil([&] { return asynchronous.response || asynchronous.error; }));
    EXPECT_LT(secondsSince(start), 1.0);
    ASSERT_TRUE(asynchronous.error);
    EXPECT_THAT(asynchronous.error->description, HasSubstr("longer than its limit"));
}

TEST_F(HttpClientTest, FollowsUpToFiveRedirectsOfTheFourKindsAndFailsOnTheSixth) {
    // /hop/<n>/<status> redirects with that status to /hop/<n-1>/<status> until /hop/0, which answers.
    LoopbackServer server([](LoopbackServer::Exchange& exchange) {
        const std::string& target = exchange.request.target;
        const int left = std::stoi(target.substr(5));
        const std::string status = target.substr(target.rfind('/') + 1);
        if (left == 0) {
            exchange.respond(200, "arrived");
            return;
        }
        const std::string next = "/hop/" + std::to_string(left - 1) + "/" + status;
        // Relative and absolute locations take turns.
        const std::string location =
            left % 2 ? next : "http://" + exchange.request.header("Host").value_or("") + next;
        exchange.respond(std::stoi(status), "moved", {"Location: " + location});
    });
    auto client = makeClient();

    struct Case {
        int redirects;
        int status;
        bool followed;
    };
    for (const Case& testCase : std::vector<Case>{{5, 302, true},
                                                  {1, 301, true},
                                                  {2, 303, true},
                                                  {3, 307, true},
                                                  {6, 302, false},
                                                  {6, 301, false}}) {
        SCOPED_TRACE(std::to_string(testCase.redirects) + " x " + std::to_string(testCase.status));
        const std::size_t before = server.requests().size();
        const std::string start =
            "/hop/" + std::to_string(testCase.redirects) + "/" + std::to_string(testCase.status);
        const AsyncOutcome outcome = getAndWait(*client, server.url(start));
        EXPECT_EQ(outcome.handlerCalls, 1);
        const auto requests = server.requests();
        if (testCase.followed) {
            ASSERT_TRUE(outcome.response) << (outcome.error ? outcome.error->description : "");
            EXPECT_EQ(outcome.response->status, 200);
            EXPECT_EQ(outcome.response->body, "arrived");
            EXPECT_EQ(outcome.response->url, server.url("/hop/0/" + std::to_string(testCase.status)));
            EXPECT_EQ(requests.size() - before, static_cast<std::size_t>(testCase.redirects + 1));
        } else {
            ASSERT_TRUE(outcome.error);
            EXPECT_THAT(outcome.error->description, HasSubstr("redirected the request more than 5 times"));
            // The sixth redirect is not followed.
            EXPECT_EQ(requests.size() - before, 6u);
        }
        for (std::size_t index = before; index < requests.size(); ++index) {
            EXPECT_EQ(requests[index].method, "GET");
            EXPECT_EQ(requests[index].headerValues("User-Agent").size(), 1u);
            EXPECT_THAT(requests[index].headerValues("Accept-Encoding"), ::testing::ElementsAre("gzip"));
        }
    }

    // 308 is not one of the four: it is the response.
    const HttpResult permanent = client->sendSynchronousGet(server.url("/hop/1/308"));
    ASSERT_TRUE(permanent.response);
    EXPECT_EQ(permanent.response->status, 308);
    EXPECT_EQ(permanent.response->body, "moved");
}

// A bound socket that does not listen: connecting to its port is refused, and no one else can take the port.
class RefusingPort {
  public:
    RefusingPort() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~RefusingPort() { ::close(socket_); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    int socket_;
    int port_ = 0;
};

TEST_F(HttpClientTest, ErrorPagesAreResponsesAndFailuresReachTheFailureHandlerOnceOnTheMainThread) {
    LoopbackServer server([](LoopbackServer::Exchange& exchange) {
        if (exchange.request.target == "/cut") {
            exchange.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly a part");
            exchange.closeConnection();
            return;
        }
        const int status = std::stoi(exchange.request.target.substr(1));
        exchange.respond(status, "page " + std::to_string(status));
    });
    const RefusingPort refusing;
    const std::string refusedUrl = refusing.url("/x");
    auto client = makeClient();

    std::map<std::string, AsyncOutcome> outcomes;
    for (const std::string& url :
         {server.url("/404"), server.url("/500"), server.url("/200"), server.url("/cut"), refusedUrl,
          std::string("ftp://127.0.0.1/file"), std::string("not a url")}) {
        testing::sendRecordedGet(*client, url, outcomes[url]);
    }
    // No handler runs inside the call that sends.
    for (const auto& [url, outcome] : outcomes) {
        EXPECT_EQ(outcome.handlerCalls, 0) << url;
    }
    ASSERT_TRUE(runMainLoopUntil([&] {
        return std::all_of(outcomes.begin(), outcomes.end(),
                           [](const auto& entry) { return entry.second.ended(); });
    }));
    runMainLoopFor(100ms);  // time for a second, wrong handler call to show
    for (const auto& [url, outcome] : outcomes) {
        SCOPED_TRACE(url);
        EXPECT_EQ(outcome.handlerCalls, 1);
        EXPECT_TRUE(outcome.allOnMainContext);
    }
    for (int status : {404, 500, 200}) {
        const AsyncOutcome& outcome = outcomes[server.url("/" + std::to_string(status))];
        ASSERT_TRUE(outcome.response);
        EXPECT_EQ(outcome.response->status, status);
        EXPECT_EQ(outcome.response->body, "page " + std::to_string(status));
    }
    ASSERT_TRUE(outcomes[server.url("/cut")].error);
    EXPECT_THAT(outcomes[server.url("/cut")].error->description, HasSubstr("closed the connection"));
    ASSERT_TRUE(outcomes[refusedUrl].error);
    EXPECT_THAT(outcomes[refusedUrl].error->description, HasSubstr("connection was refused"));
    EXPECT_THAT(outcomes[refusedUrl].error->description, HasSubstr(refusedUrl));
    for (const char* bad : {"ftp://127.0.0.1/file", "not a url"}) {
        ASSERT_TRUE(outcomes[bad].error);
        EXPECT_THAT(outcomes[bad].error->description, HasSubstr("not a valid http or https URL"));
    }
    const HttpResult synchronous = client->sendSynchronousGet(refusedUrl);
    ASSERT_TRUE(synchronous.error);
    EXPECT_FALSE(synchronous.response);
    EXPECT_THAT(synchronous.error->description, HasSubstr("connection was refused"));
}

TEST_F(HttpClientTest, FailureTextsNameTheAddressWithoutItsQuery) {
    // Failures are logged with their text; a query may hold a session token or what the user typed.
    LoopbackServer server([](LoopbackServer::Exchange& exchange) {
        const std::string& target = exchange.request.target;
        if (target.starts_with("/loop")) {
            exchange.respond(302, "", {"Location: /loop?token=secret"});
        } else if (target.starts_with("/elsewhere")) {
            exchange.respond(302, "", {"Location: ftp://user:secret@127.0.0.1/file?token=secret"});
        } else {
            exchange.pause(5s);
        }
    });
    const RefusingPort refusing;
    auto client = makeClient(SoupHttpClient::Seconds(0.2));
    const std::pair<std::string, const char*> cases[] = {
        {refusing.url("/search?q=my+secret+search"), "/search"},
        {server.url("/loop?token=secret"), "/loop"},
        {server.url("/elsewhere?token=secret"), "ftp://127.0.0.1/file"},
        {server.url("/silent?token=secret"), "/silent"},
        {"notaurl?token=secret", "notaurl"},
    };
    for (const auto& [url, named] : cases) {
        SCOPED_TRACE(url);
        const HttpResult result = client->sendSynchronousGet(url);
        ASSERT_TRUE(result.error);
        EXPECT_THAT(result.error->description, HasSubstr(named));
        EXPECT_THAT(result.error->description, ::testing::Not(HasSubstr("secret")));
    }
}

TEST_F(HttpClientTest, AHandlerKeepsWhatItCapturedUntilItHasRunAndThenReleasesIt) {
    LoopbackServer server([](LoopbackServer::Exchange& exchange) { exchange.respond(200, "ok"); });
    auto client = makeClient();
    auto captured = std::make_shared<int>(7);
    std::weak_ptr<int> watch = captured;
    bool ran = false;
    client->sendAsynchronousGet(
        server.url("/"), [captured, &ran](const HttpResponse&) { ran = *captured == 7; },
        [captured](const HttpError&) {});
    captured.reset();
    EXPECT_FALSE(watch.expired());
    ASSERT_TRUE(runMainLoopUntil([&] { return ran; }));
    runMainLoopUntil([&] { return watch.expired(); }, 1000ms);
    EXPECT_TRUE(watch.expired());
}

TEST_F(HttpClientTest, DestroyingTheClientWithRequestsUnderWayRunsNoHandlerAfterwards) {
    LoopbackServer server([](LoopbackServer::Exchange& exchange) {
        exchange.pause(exchange.request.target == "/slow" ? 300ms : 0ms);
        exchange.respond(200, "late");
    });
    auto client = makeClient();
    std::vector<AsyncOutcome> outcomes(6);
    for (std::size_t index = 0; index < outcomes.size(); ++index) {
        testing::sendRecordedGet(*client, server.url(index < 4 ? "/slow" : "/queued"), outcomes[index]);
    }
    runMainLoopUntil([&] { return server.requests().size() == 4; });
    EXPECT_EQ(client->runningRequestCount(), 4u);
    EXPECT_EQ(client->waitingRequestCount(), 2u);
    client.reset();
    runMainLoopFor(500ms);
    for (const AsyncOutcome& outcome : outcomes) {
        EXPECT_EQ(outcome.handlerCalls, 0);
    }
    EXPECT_EQ(server.requests().size(), 4u);
}

TEST_F(HttpClientTest, SilenceLongerThanTheInactivityTimeOutFailsButASlowSteadyResponseSucceeds) {
    constexpr auto timeout = 200ms;
    LoopbackServer server([](LoopbackServer::Exchange& exchange) {
        const std::string& target = exchange.request.target;
        if (target == "/silent") {
            exchange.pause(5s);
        } else if (target == "/stalls") {
            exchange.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst part");
            exchange.pause(5s);
        } else {
            // Eight chunks, 70 ms apart: longer than the time-out in total, never silent for that long.
            exchange.write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
            for (int chunk = 0; chunk < 8; ++chunk) {
                if (!exchange.pause(70ms) || !exchange.write("2\r\n" + std::to_string(chunk) + ";\r\n")) {
                    return;
                }
            }
            exchange.write("0\r\n\r\n");
        }
        exchange.closeConnection();
    });
    auto client = makeClient(timeout);

    // The head is awaited by the socket's time-out, which counts whole seconds: 200 ms become 1 s there.
    const std::pair<const char*, double> limits[] = {{"/silent", 1.6}, {"/stalls", 1.0}};
    for (const auto& [path, limit] : limits) {
        SCOPED_TRACE(path);
        auto start = Clock::now();
        const AsyncOutcome outcome = getAndWait(*client, server.url(path));
        const double asynchronousSeconds = secondsSince(start);
        ASSERT_TRUE(outcome.error);
        EXPECT_THAT(outcome.error->description, HasSubstr("timed out"));
        EXPECT_GE(asynchronousSeconds, 0.18);
        EXPECT_LT(asynchronousSeconds, limit);

        start = Clock::now();
        const HttpResult synchronous = client->sendSynchronousGet(server.url(path));
        const double synchronousSeconds = secondsSince(start);
        ASSERT_TRUE(synchronous.error);
        EXPECT_THAT(synchronous.error->description, HasSubstr("timed out"));
        EXPECT_GE(synchronousSeconds, 0.18);
        EXPECT_LT(synchronousSeconds, limit);
    }

    const auto start = Clock::now();
    const AsyncOutcome steady = getAndWait(*client, server.url("/steady"));
    ASSERT_TRUE(steady.response) << (steady.error ? steady.error->description : "");
    EXPECT_EQ(steady.response->body, "0;1;2;3;4;5;6;7;");
    EXPECT_GT(secondsSince(start), 0.5);
    const HttpResult synchronousSteady = client->sendSynchronousGet(server.url("/steady"));
    ASSERT_TRUE(synchronousSteady.response);
    EXPECT_EQ(synchronousSteady.response->body, "0;1;2;3;4;5;6;7;");
}

TEST_F(HttpClientTest, HeadersTrickledByteByByteDoNotTimeOutWhileBytesKeepComing) {
    // Each byte comes well within the time-out; the whole head takes longer than it.
    constexpr auto timeout = 1s;
    const std::string head = "HTTP/1.1 200 OK\r\nX-Slow: 1\r\nContent-Length: 2\r\n\r\n";
    LoopbackServer server([&](LoopbackServer::Exchange& exchange) {
        if (exchange.request.target == "/stops") {
            exchange.write(head.substr(0, 10));
            exchange.pause(5s);
            return;
        }
        for (char byte : head) {
            if (!exchange.pause(30ms) || !exchange.write(std::string(1, byte))) {
                return;
            }
        }
        exchange.write("ok");
    });
    auto client = makeClient(timeout);

    auto start = Clock::now();
    const AsyncOutcome asynchronous = getAndWait(*client, server.url("/async"));
    ASSERT_TRUE(asynchronous.response) << asynchronous.error->description;
    EXPECT_EQ(asynchronous.response->body, "ok");
    EXPECT_GT(secondsSince(start), 1.1);

    start = Clock::now();
    const HttpResult synchronous = client->sendSynchronousGet(server.url("/sync"));
    ASSERT_TRUE(synchronous.response) << synchronous.error->description;
    EXPECT_EQ(synchronous.response->body, "ok");
    EXPECT_GT(secondsSince(start), 1.1);

    // A head that stops half-way still times out.
    start = Clock::now();
    const AsyncOutcome stopped = getAndWait(*client, server.url("/stops"));
    ASSERT_TRUE(stopped.error);
    EXPECT_THAT(stopped.error->description, HasSubstr("no data arrived for 1 seconds"));
    EXPECT_LT(secondsSince(start), 2.5);
}

TEST_F(HttpClientTest, AtMostFourRequestsRunAtOnceAndTheOthersStartInOrder) {
    LoopbackServer* serverPointer = nullptr;
    LoopbackServer server([&](LoopbackServer::Exchange& exchange) {
        serverPointer->handlerBegan();
        exchange.pause(150ms);
        serverPointer->handlerEnded();
        exchange.respond(200, exchange.request.target);
    });
    serverPointer = &server;
    auto client = makeClient();
    constexpr int count = 10;
    std::vector<AsyncOutcome> outcomes(count);
    for (int index = 0; index < count; ++index) {
        testing::sendRecordedGet(*client, server.url("/" + std::to_string(index)), outcomes[index]);
    }
    ASSERT_TRUE(runMainLoopUntil([&] {
        return std::all_of(outcomes.begin(), outcomes.end(), [](auto& outcome) { return outcome.ended(); });
    }));
    EXPECT_EQ(server.mostConcurrentHandlers(), 4);
    for (int index = 0; index < count; ++index) {
        ASSERT_TRUE(outcomes[index].response);
        EXPECT_EQ(outcomes[index].response->body, "/" + std::to_string(index));
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), static_cast<std::size_t>(count));
    auto batch = [&](std::size_t from) {
        std::set<std::string> targets;
        for (std::size_t index = from; index < from + 4; ++index) {
            targets.insert(requests[index].target);
        }
        return targets;
    };
    EXPECT_EQ(batch(0), (std::set<std::string>{"/0", "/1", "/2", "/3"}));
    EXPECT_EQ(batch(4), (std::set<std::string>{"/4", "/5", "/6", "/7"}));
}

TEST_F(HttpClientTest, TheActivityIndicatorIsOnWhileRequestsRunAndGoesOffHalfASecondAfterTheLast) {
    LoopbackServer server([](LoopbackServer::Exchange& exchange) {
        exchange.pause(100ms);
        exchange.respond(200, "ok");
    });
    auto client = makeClient();
    std::vector<std::pair<bool, Clock::time_point>> changes;
    client->networkActivity().addNetworkActivityObserver(
        [&](bool visible) { changes.emplace_back(visible, Clock::now()); });
    EXPECT_FALSE(client->networkActivity().networkActivityIndicatorVisible());

    // One request: on at once, off 0.5 s after it ended.
    AsyncOutcome first;
    testing::sendRecordedGet(*client, server.url("/1"), first);
    EXPECT_TRUE(client->networkActivity().networkActivityIndicatorVisible());
    ASSERT_TRUE(runMainLoopUntil([&] { return first.ended(); }));
    const auto firstEnded = Clock::now();
    runMainLoopFor(300ms);
    EXPECT_TRUE(client->networkActivity().networkActivityIndicatorVisible());
    ASSERT_TRUE(runMainLoopUntil([&] { return !client->networkActivity().networkActivityIndicatorVisible(); },
                                 1000ms));
    const double lingered = std::chrono::duration<double>(changes.back().second - firstEnded).count();
    EXPECT_GE(lingered, 0.4);
    EXPECT_LT(lingered, 0.8);
    ASSERT_EQ(changes.size(), 2u);

    // A request that starts within the 0.5 s keeps it on; a synchronous one counts as well.
    AsyncOutcome second;
    testing::sendRecordedGet(*client, server.url("/2"), second);
    ASSERT_TRUE(runMainLoopUntil([&] { return second.ended(); }));
    runMainLoopFor(200ms);
    ASSERT_TRUE(client->sendSynchronousGet(server.url("/3")).response);
    runMainLoopFor(200ms);
    AsyncOutcome third;
    testing::sendRecordedGet(*client, server.url("/4"), third);
    ASSERT_TRUE(runMainLoopUntil([&] { return third.ended(); }));
    EXPECT_TRUE(client->networkActivity().networkActivityIndicatorVisible());
    ASSERT_TRUE(runMainLoopUntil([&] { return !client->networkActivity().networkActivityIndicatorVisible(); },
                                 1000ms));
    std::vector<bool> states;
    for (const auto& change : changes) {
        states.push_back(change.first);
    }
    EXPECT_EQ(states, (std::vector<bool>{true, false, true, false}));
}

TEST_F(HttpClientTest, ASynchronousRequestBlocksWithoutRunningAnyMainLoopSource) {
    LoopbackServer server([](LoopbackServer::Exchange& exchange) {
        exchange.pause(exchange.request.target == "/slow" ? 200ms : 0ms);
        exchange.respond(200, exchange.request.target);
    });
    auto client = makeClient();
    // An asynchronous request already on its way, an idle source and a timer that is due at once.
    AsyncOutcome pending;
    testing::sendRecordedGet(*client, server.url("/async"), pending);
    bool idleRan = false;
    bool timerRan = false;
    g_idle_add(
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &idleRan);
    g_timeout_add(
        0,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timerRan);

    const auto start = Clock::now();
    const HttpResult result = client->sendSynchronousGet(server.url("/slow"));
    EXPECT_GE(secondsSince(start), 0.19);
    ASSERT_TRUE(result.response);
    EXPECT_EQ(result.response->body, "/slow");
    EXPECT_FALSE(idleRan);
    EXPECT_FALSE(timerRan);
    EXPECT_EQ(pending.handlerCalls, 0);

    ASSERT_TRUE(runMainLoopUntil([&] { return idleRan && timerRan && pending.ended(); }));
    ASSERT_TRUE(pending.response);
    EXPECT_EQ(pending.response->body, "/async");
}

TEST_F(HttpClientTest, ARequestOnAKeptAliveConnectionTheServerClosedIsRetriedOnANewConnection) {
    for (const bool synchronous : {true, false}) {
        SCOPED_TRACE(synchronous ? "synchronous" : "asynchronous");
        // The first connection answers once and drops the second request unanswered.
        LoopbackServer server([](LoopbackServer::Exchange& exchange) {
            if (exchange.request.connection == 0 && exchange.request.indexOnConnection == 1) {
                exchange.closeConnection();
                return;
            }
            // Cacheable for an hour: the second GET must still reach the server.
            exchange.respond(200, exchange.request.connection == 0 ? "first" : "second",
                             {"Cache-Control: max-age=3600"});
        });
        auto client = makeClient();
        auto get = [&]() -> std::optional<std::string> {
            if (synchronous) {
                HttpResult result = client->sendSynchronousGet(server.url("/page"));
                return result.response ? std::optional(result.response->body) : std::nullopt;
            }
            AsyncOutcome outcome = getAndWait(*client, server.url("/page"));
            return outcome.response ? std::optional(outcome.response->body) : std::nullopt;
        };
        EXPECT_EQ(get(), "first");
        EXPECT_EQ(get(), "second");
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_EQ(requests[1].connection, 0);
        EXPECT_EQ(requests[1].indexOnConnection, 1);
        EXPECT_EQ(requests[2].connection, 1);
        EXPECT_EQ(server.connectionCount(), 2);
    }
}

TEST_F(HttpClientTest, ARequestThatMayNotBeResentReachesTheServerOnceWhenItsConnectionDrops) {
    for (const bool synchronous : {true, false}) {
        SCOPED_TRACE(synchronous ? "synchronous" : "asynchronous");
        // The first request is answered on a connection kept alive; every later one is dropped unanswered.
        LoopbackServer server([](LoopbackServer::Exchange& exchange) {
            if (exchange.request.connection == 0 && exchange.request.indexOnConnection == 0) {
                exchange.respond(200, "first", {});
                return;
            }
            exchange.closeConnection();
        });
        auto client = makeClient();
        HttpRequestOptions once;
        once.resendOnClosedConnection = false;
        bool failed = false;
        if (synchronous) {
            ASSERT_TRUE(client->sendSynchronousGet(server.url("/settings")).response);
            failed = client->sendSynchronousGet(server.url("/stores"), once).error.has_value();
        } else {
            ASSERT_TRUE(getAndWait(*client, server.url("/settings")).response);
            bool ended = false;
            client->sendAsynchronousGet(
                server.url("/stores"), [&](const HttpResponse&) { ended = true; },
                [&](const HttpError&) { ended = failed = true; }, once);
            ASSERT_TRUE(runMainLoopUntil([&] { return ended; }));
        }
        EXPECT_TRUE(failed);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].target, "/stores");
    }
}

// A self-signed certificate for 127.0.0.1 (valid 2000 to 2100) with its key.
constexpr const char* loopbackCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBgjCCASegAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w
LjEwIBcNMDAwMTAxMDAwMDAwWhgPMjEwMDAxMDEwMDAwMDBaMBQxEjAQBgNVBAMM
CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABJTMXV2usOb95yJD
gejRU4nx4hwtTJ4JleEW7JmJ/8xMc/LMuKAlhDj4uBabLuZeHhCTwrTtbQcnpCzu
CxX9d/6jaDBmMA8GA1UdEQQIMAaHBH8AAAEwDwYDVR0TAQH/BAUwAwEB/zAOBgNV
HQ8BAf8EBAMCAoQwEwYDVR0lBAwwCgYIKwYBBQUHAwEwHQYDVR0OBBYEFHziXOo+
IWZR7PfWDJU3tPjA/w47MAoGCCqGSM49BAMCA0kAMEYCIQCLYLeI8yCx0+y0a65/
J8yuRUG0bR8WM75Tr3DDQVVzbQIhAOeE0Dj+eAwhhXxdFhSCHTGGX9LtSBv1+8UI
AVB4/8i8
-----END CERTIFICATE-----
)";
constexpr const char* loopbackKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgeZ/XiAz62mLWQVkh
Gq9HdoqQipBnC6Q0MpM+yCQMdWShRANCAASUzF1drrDm/eciQ4Ho0VOJ8eIcLUye
CZXhFuyZif/MTHPyzLigJYQ4+LgWmy7mXh4Qk8K07W0HJ6Qs7gsV/Xf+
-----END PRIVATE KEY-----
)";

TEST_F(HttpClientTest, HttpsVerifiesTheServerCertificate) {
    LoopbackServer server([](LoopbackServer::Exchange& exchange) { exchange.respond(200, "secure"); },
                          std::string(loopbackCertificate) + loopbackKey);
    auto client = makeClient();

    // Not signed by an authority the system trusts.
    const AsyncOutcome untrusted = getAndWait(*client, server.url("/"));
    ASSERT_TRUE(untrusted.error);
    EXPECT_THAT(untrusted.error->description, HasSubstr("certificate"));
    const HttpResult untrustedSynchronous = client->sendSynchronousGet(server.url("/"));
    ASSERT_TRUE(untrustedSynchronous.error);
    EXPECT_TRUE(server.requests().empty());

    const std::string authorities = dataHome.folder() + "/authorities.pem";
    std::ofstream(authorities) << loopbackCertificate;
    EXPECT_FALSE(client->trustCertificateAuthorities(dataHome.folder() + "/missing.pem"));
    ASSERT_TRUE(client->trustCertificateAuthorities(authorities));
    const AsyncOutcome trusted = getAndWait(*client, server.url("/"));
    ASSERT_TRUE(trusted.response) << (trusted.error ? trusted.error->description : "");
    EXPECT_EQ(trusted.response->body, "secure");
    const HttpResult trustedSynchronous = client->sendSynchronousGet(server.url("/"));
    ASSERT_TRUE(trustedSynchronous.response);
    EXPECT_EQ(trustedSynchronous.response->body, "secure");
}

}  // namespace
}  // namespace zelk
