// SPDX-License-Identifier: GPL-3.0-or-later
// The demo shop binary, started on a free loopback port and read with the app's own JSON reader and
// settings document code.

#include <arpa/inet.h>
#include <gio/gio.h>
#include <glib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/simdjson/SimdJsonReader.h"
#include "settings/SettingsDocument.h"
#include "tests/integration/DemoShop.h"

#ifdef ZELK_DEMO_SHOP

namespace {

using zelk::JsonValue;
using zelk::testing::DemoShop;

// Drives the demo shop over plain loopback sockets and checks its documents, pages, compression,
// fault switches, cookies and request log. The fixture starts a new shop for each of its tests, so
// a switch thrown in one has no effect on another. request performs one exchange and returns an
// HttpAnswer, parse turns a body into JSON, and stringAt reads nested text from it. Absent things
// come back as empty text or empty optionals, so a missing member shows up as a failed
// expectation. Several tests take their next URL from the settings document and strip the shop's
// base with target.
const char* const kLocales[] = {"sv-SE", "sv-FI", "fi-FI", "nb-NO", "en-GB"};

// What request returns. A failed connection or a header block that never ends also leaves answered
// false, with status 0 and no headers or body.
struct HttpAnswer {
    bool answered = false;  // false: the connection closed before a status line came
    int status = 0;
    // A header sent more than once leaves only its last value here.
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    // An absent header reads as empty text, so comparing with "" states that it was not sent. The
    // lookup is exact, so name must be given in lower case.
    std::string header(const std::string& name) const {
        auto found = headers.find(name);
        return found != headers.end() ? found->second : std::string();
    }
};

// One blocking HTTP/1.1 GET (or another method) with "Connection: close"; the raw target and the
// extra header lines are sent exactly as given.
HttpAnswer request(int port, const std::string& target, const std::string& extraHeaders = "",
                   const std::string& method = "GET", const std::string& host = "") {
    HttpAnswer answer;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return answer;
    }
    // After ten seconds without data recv fails and the read loop ends, so a silent shop can't
    // hang the test.
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return answer;
    }
    // Each line in extraHeaders must bring its own CRLF; the last CRLF here then forms the blank
    // line that closes the header block. An empty host gives the address and port actually
    // connected to.
    std::string text = method + " " + target +
                       " HTTP/1.1\r\nHost: " + (host.empty() ? "127.0.0.1:" + std::to_string(port) : host) +
                       "\r\nConnection: close\r\n" + extraHeaders + "\r\n";
    ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    std::string raw;
    char buffer[65536];
    ssize_t received;
    // With "Connection: close" the end of the stream is the end of the answer, so Content-Length
    // is not needed to know when to stop.
    while ((received = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
        raw.append(buffer, static_cast<std::size_t>(received));
    }
    ::close(fd);
    std::size_t headerEnd = raw.find("\r\n\r\n");
    // compare clips at the end of a shorter string, so an empty raw fails this check instead of
    // throwing.
    if (raw.compare(0, 5, "HTTP/") != 0 || headerEnd == std::string::npos) {
        return answer;
    }
    answer.answered = true;
    // In "HTTP/1.1 404 Not Found" the first space stands before 404, and atoi stops at the next
    // one.
    answer.status = std::atoi(raw.c_str() + raw.find(' ') + 1);
    std::istringstream lines(raw.substr(0, headerEnd));
    std::string line;
    // Takes the status line off, so that the loop sees header lines only.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        // getline splits at the line feed and leaves the carriage return of each CRLF behind.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        std::string name = line.substr(0, colon);
        for (char& c : name) {
            // Lowers ASCII letters only, whatever the process locale, so "Content-Type" is found
            // as "content-type".
            c = static_cast<char>(g_ascii_tolower(c));
        }
        answer.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
    }
    // Skips the four bytes of the blank-line separator. The body stays as sent, still packed if
    // the shop used gzip.
    answer.body = raw.substr(headerEnd + 4);
    return answer;
}

// Pulls the bytes through a GLib decompressing stream until it reports the end. A final count of 0
// is the regular end and -1 an error; the error gives a marker text, so a broken stream fails the
// comparison instead of passing for shorter content.
std::string gunzip(const std::string& bytes) {
    GZlibDecompressor* decompressor = g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP);
    // The memory stream reads straight from bytes without copying, so bytes must outlive it.
    GInputStream* memory =
        g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
    GInputStream* stream = g_converter_input_stream_new(memory, G_CONVERTER(decompressor));
    std::string out;
    char buffer[65536];
    gssize count;
    while ((count = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr)) > 0) {
        out.append(buffer, static_cast<std::size_t>(count));
    }
    bool ok = count == 0;
    // The converter stream took its own references to the other two, so those from their creation
    // are dropped here as well.
    g_object_unref(stream);
    g_object_unref(memory);
    g_object_unref(decompressor);
    return ok ? out : std::string("<gzip error>");
}

// An empty result means the body was no JSON; the fault test uses that to show that an error page
// can't be mistaken for data.
std::optional<JsonValue> parse(const std::string& body) {
    zelk::SimdJsonReader reader;
    return reader.parse(body).value;
}

// Follows path one member at a time; once a name is missing, at stays empty for the rest. With
// {"basketButton", "url"} the first step gives the button's object and the second its address. A
// value that is no string gives "" too, so a number can't be told from nothing.
std::string stringAt(const std::optional<JsonValue>& value, std::initializer_list<const char*> path) {
    std::optional<JsonValue> at = value;
    for (const char* name : path) {
        at = at ? at->member(name) : std::nullopt;
    }
    return at && at->isString() ? *at->asString() : std::string();
}

// Fetches the document anew on each call with the default Host header, so the URLs in it begin
// with the shop's base() and target can shorten them. Empty when the document or the locale is
// missing.
std::optional<JsonValue> localeSettingsOf(const DemoShop& shop, const char* locale) {
    auto document = parse(request(shop.port(), "/appsettings.json").body);
    auto object = document ? document->member(locale) : std::nullopt;
    return object ? zelk::SettingsDocument::localeSettingsFromLocaleObject(*object) : std::nullopt;
}

class DemoShopTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests may rely on a real
    // port.
    void SetUp() override { ASSERT_GT(shop.port(), 0) << "the demo shop did not report its port"; }

    DemoShop shop;
};

// Works in two passes. The first reads the document under another host name and checks its URLs;
// the second fetches it again under the address, because target accepts only URLs that begin with
// base().
TEST_F(DemoShopTest, SettingsDocumentGivesEveryLocaleAllKeysAndWorkingPages) {
    // The URLs come from the Host header, so a name other than the address shows up in them.
    std::string host = "localhost:" + std::to_string(shop.port());
    auto document = parse(request(shop.port(), "/appsettings.json", "", "GET", host).body);
    ASSERT_TRUE(document && document->isObject());
    // Together with the lookups of the five locales below, this rules out a sixth.
    EXPECT_EQ(document->size(), 5u);
    for (const char* locale : kLocales) {
        SCOPED_TRACE(locale);
        auto object = document->member(locale);
        ASSERT_TRUE(object);
        auto settings = zelk::SettingsDocument::localeSettingsFromLocaleObject(*object);
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->size(), 17u);
        EXPECT_EQ(stringAt(settings, {"host"}), "http://" + host + "/" + locale);
        // "%s" marks the place of the search text; the autosuggest test puts its own text there.
        EXPECT_NE(stringAt(settings, {"searchURL"}).find("%s"), std::string::npos);
        for (const char* key : {"autosuggestURL", "storeLocatorURL"}) {
            // rfind with position 0 can match only at the start, so this is a starts-with test: 0
            // on a match, npos otherwise.
            EXPECT_EQ(stringAt(settings, {key}).rfind("http://" + host + "/", 0), 0u) << key;
        }
        auto more = settings->member("moreItems");
        ASSERT_TRUE(more && more->isArray());
        EXPECT_GE(more->size(), 3u);
    }

    // Every page the app can open from the settings is a mobile page with the page script object.
    for (const char* locale : kLocales) {
        auto settings = localeSettingsOf(shop, locale);
        ASSERT_TRUE(settings);
        std::vector<std::string> urls = {stringAt(settings, {"host"})};
        for (const char* key : {"productsButton", "findStoresButton", "basketButton", "catalogueButton"}) {
            urls.push_back(stringAt(settings, {key, "url"}));
        }
        for (const auto& item : settings->member("moreItems")->elements()) {
            urls.push_back(stringAt(item, {"url"}));
        }
        for (const auto& url : urls) {
            SCOPED_TRACE(url);
            // target turns an empty or foreign URL into "/not-this-shop", so a missing link is
            // requested and judged like the others instead of being passed over.
            HttpAnswer page = request(shop.port(), shop.target(url));
            EXPECT_EQ(page.status, 200);
            EXPECT_EQ(page.header("content-type").rfind("text/html", 0), 0u);
            EXPECT_NE(page.body.find("name=\"viewport\""), std::string::npos);
            EXPECT_NE(page.body.find("var $ = "), std::string::npos);
            // Looked for on the pages of each locale, not only the Finnish one, so it stands for
            // the switcher as a whole.
            EXPECT_NE(page.body.find("data-locale=\"fi-FI\""), std::string::npos) << "no locale switcher";
        }
    }
}

// Asks for the same text in both cases, follows each suggestion to its page, and ends with the
// search page, whose text is escaped in a different way.
TEST_F(DemoShopTest, AutosuggestDecodesTwiceEscapedTextAndMatchesCaseInsensitively) {
    auto settings = localeSettingsOf(shop, "sv-SE");
    // The URL ends where the query text goes, so the escaped text is simply appended.
    std::string prefix = shop.target(stringAt(settings, {"autosuggestURL"}));
    // 'ö l' and 'Ö L', escaped in UTF-8 and then once more, as the app sends them.
    auto lower = parse(request(shop.port(), prefix + "%25C3%25B6%2520l").body);
    // One decoding turns %25C3%2596 into %C3%96, and the second turns that into the two UTF-8
    // bytes of 'Ö'. Likewise %2520 becomes %20 and then a space.
    auto upper = parse(request(shop.port(), prefix + "%25C3%2596%2520L").body);
    ASSERT_TRUE(lower && upper);
    auto suggestions =
        lower->member("productList") ? lower->member("productList")->member("byProduct") : std::nullopt;
    ASSERT_TRUE(suggestions && suggestions->isArray());
    // At least one, or the loop below would check nothing.
    EXPECT_GE(suggestions->size(), 1u);
    EXPECT_LE(suggestions->size(), 10u);
    EXPECT_EQ(*lower, *upper);
    std::string host = stringAt(settings, {"host"});
    for (const auto& suggestion : suggestions->elements()) {
        std::string name = stringAt(suggestion, {"productname"});
        SCOPED_TRACE(name);
        EXPECT_NE(name.find("ö"), std::string::npos);
        EXPECT_NE(name.find(" "), std::string::npos);
        std::string onsale = stringAt(suggestion, {"onsale"});
        // onsale must be JSON text: stringAt gives "" for a real boolean, which fails here.
        EXPECT_TRUE(onsale == "true" || onsale == "false");
        EXPECT_NE(stringAt(suggestion, {"price"}).find("kr"), std::string::npos);
        std::string href = stringAt(suggestion, {"href"});
        // The host URL ends in "/sv-SE" without a slash, so the href must bring its own for the
        // two to join into a path.
        ASSERT_EQ(href.rfind("/", 0), 0u);
        HttpAnswer page = request(shop.port(), shop.target(host + href));
        EXPECT_EQ(page.status, 200);
        EXPECT_NE(page.body.find(name), std::string::npos);
    }

    // The search page takes its text escaped once in ISO-8859-1: the escaped 'å' of 'Sticksåg 18' is
    // one byte that is no UTF-8 on its own.
    std::string search = stringAt(settings, {"searchURL"});
    // Replaces just the two characters "%s". E5 is 'å' in ISO-8859-1, and %20 is the space.
    std::string target = shop.target(search.replace(search.find("%s"), 2, "Sticks%E5g%2018"));
    HttpAnswer results = request(shop.port(), target);
    EXPECT_EQ(results.status, 200);
    // The query stops at "18", so the "V" has to come from a product and not from an echo of the
    // search text. 'å' must come back in UTF-8.
    EXPECT_NE(results.body.find("Sticksåg 18 V"), std::string::npos);
}

// Counts the complete entries instead of demanding completeness of each, so the directory may also
// hold incomplete ones as long as eighty others pass.
TEST_F(DemoShopTest, StoreDirectoryListsEightyStoresWithHoursInEveryLocale) {
    // Monday, Saturday and Sunday abbreviations the app sorts by.
    const std::map<std::string, std::vector<std::string>> days = {{"sv-SE", {"Må", "Lö", "Sö"}},
                                                                  {"sv-FI", {"Må", "Lö", "Sö"}},
                                                                  {"fi-FI", {"Ma", "La", "Su"}},
                                                                  {"nb-NO", {"Ma", "Lø", "Sø"}},
                                                                  {"en-GB", {"Mo", "Sa", "Su"}}};
    for (const char* locale : kLocales) {
        SCOPED_TRACE(locale);
        auto settings = localeSettingsOf(shop, locale);
        auto document =
            parse(request(shop.port(), shop.target(stringAt(settings, {"storeLocatorURL"}))).body);
        auto details = document ? document->member("storeDetails") : std::nullopt;
        ASSERT_TRUE(details && details->isArray());
        std::size_t complete = 0, textCoordinates = 0, numberCoordinates = 0;
        for (const auto& entry : details->elements()) {
            auto gps =
                entry.member("storesLocation") ? entry.member("storesLocation")->member("gps") : std::nullopt;
            auto latitude = gps ? gps->member("decimalLatitude") : std::nullopt;
            auto hours = entry.member("openingHoursMap");
            std::string name = stringAt(entry, {"addressInformationMap", "SalesChannelName"});
            // An entry without latitude, hours or name counts neither as complete nor towards the
            // two kinds of coordinates.
            if (!latitude || !hours || !hours->isObject() || name.empty()) {
                continue;
            }
            textCoordinates += latitude->isString() ? 1 : 0;
            numberCoordinates += latitude->isNumber() ? 1 : 0;
            std::vector<bool> seen(3, false);
            for (const auto& member : hours->members()) {
                // Marks a day as seen when an hours key begins with its abbreviation, so a range
                // that starts on Monday would count for Monday. The length is in bytes: "Må" takes
                // three in UTF-8.
                for (std::size_t day = 0; day < 3; ++day) {
                    seen[day] = seen[day] ||
                                member.name.substr(0, days.at(locale)[day].size()) == days.at(locale)[day];
                }
            }
            bool addressed =
                stringAt(entry, {"addressInformationMap", "SalesChannelAddress"}).find("<br />") !=
                std::string::npos;
            std::string holidays = stringAt(entry, {"holidayHoursMap"});
            bool holidaysSplit =
                holidays.find('~') != std::string::npos && holidays.find('|') != std::string::npos;
            // The conditional binds more loosely than &&, so the whole chain decides between 1 and
            // 0.
            complete += seen[0] && seen[1] && seen[2] && addressed && holidaysSplit ? 1 : 0;
        }
        EXPECT_GE(complete, 80u);
        // Both forms must occur in each locale: latitudes written as JSON text and latitudes
        // written as numbers.
        EXPECT_GT(textCoordinates, 0u);
        EXPECT_GT(numberCoordinates, 0u);
    }
}

// Uses an answer fetched without Accept-Encoding as the reference that the unpacked answers must
// equal.
TEST_F(DemoShopTest, AnswersAreGzipEncodedOnlyWhenAccepted) {
    std::string plain = request(shop.port(), "/api/stores?locale=sv-SE").body;
    ASSERT_TRUE(parse(plain));
    // The flag says whether gzip is expected. A quality of 0 refuses a coding, so "gzip;q=0" is
    // false although it names gzip, while "*" covers gzip without naming it.
    const std::pair<const char*, bool> cases[] = {
        {"gzip", true}, {"gzip, deflate", true}, {"deflate, gzip;q=0.5", true}, {"*", true},
        {"", false},    {"identity", false},     {"gzip;q=0", false},           {"br", false},
    };
    for (const auto& [acceptEncoding, gzipped] : cases) {
        SCOPED_TRACE(acceptEncoding);
        // The empty case sends no Accept-Encoding line at all, not one with an empty value.
        std::string header =
            *acceptEncoding ? std::string("Accept-Encoding: ") + acceptEncoding + "\r\n" : "";
        for (const char* target : {"/api/stores?locale=sv-SE", "/sv-SE/products"}) {
            HttpAnswer answer = request(shop.port(), target, header);
            EXPECT_EQ(answer.status, 200);
            EXPECT_EQ(answer.header("content-encoding"), gzipped ? "gzip" : "");
            // Content-Length must count the bytes on the wire, so the body is measured before it
            // is unpacked.
            EXPECT_EQ(std::to_string(answer.body.size()), answer.header("content-length"));
            // plain holds the stores answer, so only that target can be compared with it.
            if (std::string(target).find("stores") != std::string::npos) {
                EXPECT_EQ(gzipped ? gunzip(answer.body) : answer.body, plain);
            }
        }
    }
}

// Throws one switch after another on the same shop, so the order of the steps matters: each check
// runs with the earlier settings behind it until reset is sent.
TEST_F(DemoShopTest, FaultSwitchesFromTheControlEndpointTakeEffectAndReset) {
    int port = shop.port();
    ASSERT_EQ(request(port, "/_control/drop?path=/sv-SE/basket", "", "POST").status, 200);
    // A dropped request gets no status line at all, unlike the error 500 further down.
    EXPECT_FALSE(request(port, "/sv-SE/basket").answered);
    EXPECT_EQ(request(port, "/sv-SE/products").status, 200);

    ASSERT_EQ(request(port, "/_control/error500?path=/api/*", "", "POST").status, 200);
    HttpAnswer failure = request(port, "/api/autosuggest?locale=en-GB&q=drill");
    EXPECT_EQ(failure.status, 500);
    EXPECT_EQ(failure.header("content-type").rfind("text/html", 0), 0u);
    EXPECT_FALSE(parse(failure.body));

    ASSERT_EQ(request(port, "/_control/pages-down", "", "POST").status, 200);
    EXPECT_FALSE(request(port, "/en-GB").answered);
    // pages-down stops the pages only; the settings document must still be served.
    EXPECT_EQ(request(port, "/appsettings.json").status, 200);
    ASSERT_EQ(request(port, "/_control/pages-up", "", "POST").status, 200);
    EXPECT_EQ(request(port, "/en-GB").status, 200);

    ASSERT_EQ(request(port, "/_control/redirect-chain?hops=2", "", "POST").status, 200);
    HttpAnswer hop = request(port, "/appsettings.json");
    EXPECT_EQ(hop.status, 302);
    // The number counts the redirects left. With hops=2 the document leads to /redirect/1 and that
    // to /redirect/0, which serves the JSON itself, so a client meets exactly two redirects.
    EXPECT_EQ(hop.header("location"), shop.base() + "/redirect/1?to=%2Fappsettings.json");
    HttpAnswer next = request(port, shop.target(hop.header("location")));
    EXPECT_EQ(next.header("location"), shop.base() + "/redirect/0?to=%2Fappsettings.json");
    EXPECT_TRUE(parse(request(port, shop.target(next.header("location"))).body));

    ASSERT_EQ(request(port, "/_control/reset", "", "POST").status, 200);
    ASSERT_EQ(request(port, "/_control/delay?ms=300", "", "POST").status, 200);
    auto started = std::chrono::steady_clock::now();
    // This is the page dropped at the start, so its 200 also shows that the drop no longer holds
    // after reset.
    EXPECT_EQ(request(port, "/sv-SE/basket").status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));

    // A request held by a long delay goes as soon as the delay ends.
    ASSERT_EQ(request(port, "/_control/delay?ms=600000", "", "POST").status, 200);
    started = std::chrono::steady_clock::now();
    HttpAnswer held;
    // request blocks until its answer has ended, so the held one needs a thread of its own while
    // this one sends the reset.
    std::thread holder([&] { held = request(port, "/sv-SE/basket"); });
    // Lets the held request reach the shop first; if the reset came before it, nothing would be
    // waiting for the release.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(request(port, "/_control/reset", "", "POST").status, 200);
    // The other thread writes held, so it may be read only after the join.
    holder.join();
    EXPECT_EQ(held.status, 200);
    // Five seconds lie far below the 600-second delay and also below the ten-second receive limit
    // in request, so neither can pass for a release.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

    EXPECT_EQ(request(port, "/appsettings.json").status, 200);
    EXPECT_EQ(request(port, "/_control/pages-down").status, 405) << "a GET must not switch anything";
}

// A queued cookie is absent from the control answer itself, rides on the next answer and is gone
// from the one after.
TEST_F(DemoShopTest, CookieFromTheControlEndpointRidesOnTheNextAnswerOnly) {
    int port = shop.port();
    // A locale page sets currentLocale for a client without it.
    const std::string withLocale = "Cookie: currentLocale=en-GB\r\n";
    HttpAnswer set = request(port, "/_control/set-cookie?name=basketCount&value=3", "", "POST");
    ASSERT_EQ(set.status, 200);
    EXPECT_EQ(set.header("set-cookie"), "");
    // withLocale keeps the page from adding a currentLocale cookie of its own, so the header
    // concerns the basket alone. 31536000 seconds are 365 days, the age used when the request
    // names no max-age.
    EXPECT_EQ(request(port, "/en-GB/basket", withLocale).header("set-cookie"),
              "basketCount=3; Path=/; Max-Age=31536000");
    EXPECT_EQ(request(port, "/en-GB/basket", withLocale).header("set-cookie"), "");

    // A max-age of 0 makes a client delete the cookie. The empty value is accepted here, whereas
    // leaving value out altogether is refused below.
    ASSERT_EQ(request(port, "/_control/set-cookie?name=basketCount&value=&max-age=0", "", "POST").status,
              200);
    // API answers carry the queued cookie as well as pages do.
    EXPECT_EQ(request(port, "/api/stores?locale=en-GB").header("set-cookie"),
              "basketCount=; Path=/; Max-Age=0");
    // In turn: a semicolon (%3B) in the name, a space in the value, an empty name, no name, and no
    // value.
    for (const char* bad :
         {"name=a%3Bb&value=1", "name=a&value=x%20y", "name=&value=1", "value=1", "name=a"}) {
        EXPECT_EQ(request(port, std::string("/_control/set-cookie?") + bad, "", "POST").status, 400) << bad;
    }
    EXPECT_EQ(request(port, "/en-GB", withLocale).header("set-cookie"), "")
        << "a refused cookie must not be sent";
}

// Runs two shops side by side that differ only in the flag, so the same page can be checked with
// and without it.
TEST(DemoShopHooksTest, PagesReportTheirLayoutOnlyWithTheTestHooks) {
    DemoShop plain;
    DemoShop hooked({"--test-hooks"});
    ASSERT_GT(plain.port(), 0);
    ASSERT_GT(hooked.port(), 0);
    const std::string hookedPage = request(hooked.port(), "/en-GB").body;
    EXPECT_NE(hookedPage.find("/_control/layout?report="), std::string::npos);
    EXPECT_EQ(request(plain.port(), "/en-GB").body.find("/_control/layout"), std::string::npos);
    // The second entry has no closing quote, so it matches any id that begins with "add-".
    for (const char* id : {"id=\"heading\"", "id=\"add-", "id=\"locale-fi-FI\""}) {
        EXPECT_NE(hookedPage.find(id), std::string::npos) << id;
    }
    EXPECT_NE(request(hooked.port(), "/en-GB/basket").body.find("id=\"empty-basket\""), std::string::npos);

    const int port = hooked.port();
    // Nothing has been reported yet, so path must be absent or empty.
    EXPECT_EQ(stringAt(parse(request(port, "/_control/layout").body), {"path"}), "");
    // Decodes to {"path":"/en-GB","viewport":[390,700],"elements":{"heading":[12,20,300,30]}}.
    const std::string report =
        "%7B%22path%22%3A%22%2Fen-GB%22%2C%22viewport%22%3A%5B390%2C700%5D%2C%22elements%22%3A"
        "%7B%22heading%22%3A%5B12%2C20%2C300%2C30%5D%7D%7D";
    ASSERT_EQ(request(port, "/_control/layout?report=" + report, "", "POST").status, 200);
    auto layout = parse(request(port, "/_control/layout").body);
    EXPECT_EQ(stringAt(layout, {"path"}), "/en-GB");
    auto sequence = layout ? layout->member("sequence") : std::nullopt;
    ASSERT_TRUE(sequence && sequence->asNumber());
    // The first accepted report has sequence 1.
    EXPECT_EQ(*sequence->asNumber(), 1);
    // {"path":1} is valid JSON but its path is no string; the next report is no JSON at all.
    EXPECT_EQ(request(port, "/_control/layout?report=%7B%22path%22%3A1%7D", "", "POST").status, 400);
    EXPECT_EQ(request(port, "/_control/layout?report=not-json", "", "POST").status, 400);
    // Refused reports must leave the last accepted one in place.
    EXPECT_EQ(stringAt(parse(request(port, "/_control/layout").body), {"path"}), "/en-GB");
}

// Sets several faults at once, which also shows their precedence: the error 500 wins over the
// redirect chain, and pages-down still applies to a page reached through /redirect/0.
TEST(DemoShopFlagsTest, CommandLineSwitchesTakeEffectFromTheStart) {
    DemoShop shop({"--pages-down", "--error500", "/appsettings.json", "--redirect-chain", "6"});
    ASSERT_GT(shop.port(), 0);
    EXPECT_EQ(request(shop.port(), "/appsettings.json").status, 500);
    EXPECT_FALSE(request(shop.port(), "/redirect/0?to=/sv-SE").answered);
    HttpAnswer hop = request(shop.port(), "/api/stores");
    // Six hops in all, so the first one leaves five.
    EXPECT_EQ(hop.header("location"), shop.base() + "/redirect/5?to=%2Fapi%2Fstores");
}

TEST_F(DemoShopTest, PathTraversalAndMalformedRequestsGet400) {
    // Dot segments, plain and percent-encoded, a null byte (%00), a broken escape (%zz) and a
    // target without its leading slash. request sends them unchanged, so the shop has to do the
    // checking.
    for (const char* target :
         {"/static/../texts.json", "/static/%2e%2e/texts.json", "/static/..%2ftexts.json",
          "/static/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd", "/../../etc/passwd", "/static/.%00/x", "/static/%zz",
          "/sv-SE/..", "static/favicon.svg"}) {
        SCOPED_TRACE(target);
        HttpAnswer answer = request(shop.port(), target);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.body.find("variantSets"), std::string::npos);
        // A 400 alone isn't enough, as the body must not carry file contents either; "root:" is
        // how the first account in /etc/passwd usually begins.
        EXPECT_EQ(answer.body.find("root:"), std::string::npos);
    }
    // A regular file from the same folder is served, so the refusals above are due to the paths
    // and not to /static as a whole.
    HttpAnswer icon = request(shop.port(), "/static/favicon.svg");
    EXPECT_EQ(icon.status, 200);
    EXPECT_EQ(icon.header("content-type"), "image/svg+xml");

    // Sent over a bare socket, because request puts " HTTP/1.1" into each request line itself.
    for (const char* line : {"GARBAGE", "GET", "GET /sv-SE HTTP/9.9 extra"}) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(shop.port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        std::string text = std::string(line) + "\r\nHost: x\r\n\r\n";
        ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        // Zero-filled and read one byte short, so the text stays null-terminated.
        char buffer[512] = {};
        // A shop that stays silent fails the check on received after five seconds instead of
        // hanging the test.
        timeval timeout{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ssize_t received = ::recv(fd, buffer, sizeof buffer - 1, 0);
        ::close(fd);
        EXPECT_GT(received, 0) << line;
        EXPECT_EQ(std::string(buffer).rfind("HTTP/1.1 400", 0), 0u) << line;
    }
    // The Host value ends up in the URLs of the settings document, so one with quotes must be
    // refused.
    HttpAnswer bogusHost = request(shop.port(), "/appsettings.json", "", "GET", "\"evil\"");
    EXPECT_EQ(bogusHost.status, 400);
    EXPECT_EQ(request(shop.port(), "/appsettings.json").status, 200) << "the shop stopped answering";
}

TEST_F(DemoShopTest, RequestLogKeepsTheHeaderBytesOnOneLine) {
    // An ISO-8859-1 byte, the UTF-8 bytes of 'ä', a percent escape (which must not be decoded) and a
    // double quote.
    std::string agent = "Zelk App, Mozilla/5.0 Z\xC3\xA4lk \xE9 2.0 (x; y; sv_SE) %41 \"q\" like AppleWebKit";
    request(shop.port(), "/sv-SE?x=%41", "User-Agent: " + agent + "\r\nCookie: basketCount=3; a=%41\r\n");
    request(shop.port(), "/fi-FI", "Accept-Encoding: gzip\r\n");
    // Read without any wait, so the shop must have written each line by the time its answer has
    // ended.
    std::string log = shop.log();
    // Bytes outside ASCII and double quotes become \x escapes, so a quote in a header can't end
    // its field early. %41 stays as it came, and an absent header is a bare "-" without quotes.
    EXPECT_NE(
        log.find(
            "GET /sv-SE?x=%41 user-agent=\"Zelk App, Mozilla/5.0 Z\\xC3\\xA4lk \\xE9 2.0 (x; y; sv_SE) %41 "
            "\\x22q\\x22 like AppleWebKit\" cookie=\"basketCount=3; a=%41\" accept-encoding=-\n"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("GET /fi-FI user-agent=- cookie=- accept-encoding=\"gzip\"\n"), std::string::npos)
        << log;
    // Every line begins with the time the request arrived.
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        // Matches a start such as "12:34:56.789 GET /sv-SE": the time with milliseconds, the
        // method, then a target that begins with a slash.
        EXPECT_TRUE(g_regex_match_simple("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} [A-Z-]+ /", line.c_str(),
                                         G_REGEX_DEFAULT, G_REGEX_MATCH_DEFAULT))
            << line;
    }
}

}  // namespace

#endif  // ZELK_DEMO_SHOP
