// SPDX-License-Identifier: GPL-3.0-or-later
// The GTK and WebKit side of the platform layer against the real toolkit (under scripts/with-display.sh):
// the web view's load reports and script results, the cookie sync with WebKit's cookie manager, and the
// conversions the window relies on.

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/glib/CxxCallbacks.h"
#include "platform/glib/GLibRunLoop.h"
#include "platform/gtk/GtkSuggestionListView.h"
#include "platform/gtk/GtkWebView.h"
#include "platform/gtk/WebKitCookieSync.h"
#include "platform/gtk/WebKitEnvironment.h"
#include "platform/soup/FileCookieStorage.h"

#include "tests/ui/MainLoopWait.h"

namespace zelk {
namespace {

bool runUntil(const std::function<bool()>& done,
              std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return testing::runMainLoopUntil(done, timeout);
}

void runFor(std::chrono::milliseconds duration) {
    runUntil([] { return false; }, duration);
}

// Records WebKit's reports as the web view forwards them.
class RecordingEvents : public WebViewEvents {
  public:
    void webViewLoadStarted() override { reports.push_back("start"); }
    void webViewLoadFinished() override { reports.push_back("finish"); }
    void webViewLoadFailed(const WebViewError& error) override {
        reports.push_back(error.kind == WebViewError::Kind::cancelled ? "cancelled" : "fail");
        errors.push_back(error.description);
    }
    void webViewStoppedLoading() override { stops++; }
    NavigationDecision webViewDecideNavigation(const NavigationRequest&) override {
        return NavigationDecision::load;
    }
    void webViewCouldNotOpenOnDesktop(const std::string&) override {}
    void webViewWebProcessEnded(const std::string&) override { reports.push_back("process ended"); }
    void webViewRefusedDownload() override { reports.push_back("download refused"); }
    bool finished() const { return std::find(reports.begin(), reports.end(), "finish") != reports.end(); }
    std::vector<std::string> reports;
    std::vector<std::string> errors;
    int stops = 0;
};

// A web view whose reports are recorded, and WebKit's reports sent to it by hand.
struct ReportedView {
    ReportedView()
        : session(webkit_network_session_new_ephemeral()),
          view(std::make_unique<GtkWebView>(
              WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr)))) {
        view->setEvents(&events);
    }
    ~ReportedView() {
        view.reset();
        g_object_unref(session);
    }
    void loadChanged(WebKitLoadEvent event) {
        g_signal_emit_by_name(view->webKitWebView(), "load-changed", event);
    }
    gboolean loadFailed(int code) {
        GError* error = g_error_new_literal(WEBKIT_NETWORK_ERROR, code, "Could not connect");
        gboolean handled = FALSE;
        g_signal_emit_by_name(view->webKitWebView(), "load-failed", WEBKIT_LOAD_STARTED,
                              "http://shop.example/", error, &handled);
        g_error_free(error);
        return handled;
    }

    WebKitNetworkSession* session;
    std::unique_ptr<GtkWebView> view;
    RecordingEvents events;
};

// WebKit's reports go on as they come (the screen pairs them); a failure keeps WebKit's error page off and
// says whether a newer load cancelled it.
TEST(WebViewReports, WebKitsReportsAreForwardedAsTheyCome) {
    ReportedView v;
    v.loadChanged(WEBKIT_LOAD_STARTED);
    v.loadChanged(WEBKIT_LOAD_COMMITTED);
    EXPECT_TRUE(v.loadFailed(WEBKIT_NETWORK_ERROR_TRANSPORT)) << "WebKit's error page not kept off";
    v.loadChanged(WEBKIT_LOAD_FINISHED);
    v.loadFailed(WEBKIT_NETWORK_ERROR_CANCELLED);
    EXPECT_EQ(v.events.reports, (std::vector<std::string>{"start", "fail", "finish", "cancelled"}));
    EXPECT_NE(v.events.errors.front().find("http://shop.example/"), std::string::npos)
        << v.events.errors.front();
}

// A web view on WebKit's default context, without the app's web process extension (WebKit evaluates the
// scripts), or on the app's environment with it (scripts go through the extension's channel).
class WebViewScripts : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (GetParam()) {
            char* folder = g_dir_make_tmp("zelk-web-view-XXXXXX", nullptr);
            folder_ = folder;
            g_free(folder);
            environment_ = std::make_unique<WebKitEnvironment>(WebKitEnvironment::Options{
                "Zelk test", ZELK_TEST_WEB_PROCESS_EXTENSIONS, folder_ + "/data", folder_ + "/cache"});
            webKitView_ =
                WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", environment_->context(),
                                             "network-session", environment_->session(), nullptr));
        } else {
            session_ = webkit_network_session_new_ephemeral();
            webKitView_ =
                WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session_, nullptr));
        }
        view_ = std::make_unique<GtkWebView>(webKitView_);
        view_->setEvents(&events_);
    }
    void TearDown() override {
        view_.reset();
        environment_.reset();
        if (session_) {
            g_object_unref(session_);
        }
        if (!folder_.empty()) {
            g_autoptr(GFile) folder = g_file_new_for_path(folder_.c_str());
            removeTree(folder);
        }
    }
    static void removeTree(GFile* file) {
        g_autoptr(GFileEnumerator) children = g_file_enumerate_children(
            file, G_FILE_ATTRIBUTE_STANDARD_NAME, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr);
        while (children) {
            GFileInfo* info = nullptr;
            GFile* child = nullptr;
            if (!g_file_enumerator_iterate(children, &info, &child, nullptr, nullptr) || !child) {
                break;
            }
            removeTree(child);
        }
        g_file_delete(file, nullptr, nullptr);
    }

    // Loads a page whose script object answers the basket count with count, under url.
    void loadShopPage(const std::string& url, const std::string& count) {
        const std::size_t finished = finishes();
        const std::string page =
            "<script>var $ = {isReady: true, cookie: function (n) { return n === "
            "'basketCount' ? '" +
            count + "' : undefined; }};</script>";
        webkit_web_view_load_html(webKitView_, page.c_str(), url.c_str());
        ASSERT_TRUE(runUntil([&] { return finishes() > finished; })) << url;
        if (GetParam()) {
            ASSERT_TRUE(runUntil([&] { return view_->scriptsGoThroughTheExtension(); }))
                << "the extension did not take the page's script channel";
        }
    }
    std::size_t finishes() const {
        return static_cast<std::size_t>(std::count(events_.reports.begin(), events_.reports.end(), "finish"));
    }
    std::optional<std::string> evaluate(const std::string& script) {
        bool answered = false;
        std::optional<std::string> result = "not answered";
        view_->evaluateJavaScript(script, [&](const std::optional<std::string>& value) {
            answered = true;
            result = value;
        });
        EXPECT_TRUE(runUntil([&] { return answered; })) << script;
        return result;
    }

    std::string folder_;
    std::unique_ptr<WebKitEnvironment> environment_;
    WebKitNetworkSession* session_ = nullptr;
    WebKitWebView* webKitView_ = nullptr;
    std::unique_ptr<GtkWebView> view_;
    RecordingEvents events_;
};

TEST_P(WebViewScripts, ResultsAreStringsAndNumbersOnly) {
    ASSERT_NO_FATAL_FAILURE(loadShopPage("http://shop.example/", "3"));
    struct Case {
        std::string script;
        std::optional<std::string> expected;
    };
    const std::string longText(100000, 'x');
    const std::vector<Case> cases = {
        {"$ && $.isReady && $.cookie('basketCount');", "3"},
        {"$ && $.isReady && $.cookie('missing');", std::nullopt},  // undefined
        {"12 * 2", "24"},
        {"'12 items'", "12 items"},
        {"''", std::nullopt},
        {"null", std::nullopt},
        {"false", std::nullopt},
        {"notDefinedAnywhere.cookie('x')", std::nullopt},  // a ReferenceError
        {"({count: 3})", std::nullopt},
        // Longer than one message of the extension's channel.
        {"'x'.repeat(100000)", longText},
        {"'" + longText + "'.length", "100000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(evaluate(c.script), c.expected) << c.script.substr(0, 60);
    }
    // Answers come in the order of their scripts, also when several are on their way at once and one of
    // them is too long for the channel.
    std::vector<std::string> answers;
    for (const char* script : {"'a'", "'b'.repeat(70000)", "'c'"}) {
        view_->evaluateJavaScript(script, [&](const std::optional<std::string>& value) {
            answers.push_back(value ? value->substr(0, 1) + std::to_string(value->size()) : "nothing");
        });
    }
    ASSERT_TRUE(runUntil([&] { return answers.size() == 3; }));
    EXPECT_EQ(answers, (std::vector<std::string>{"a1", "b70000", "c1"}));
}

// After a load the scripts reach the new page, also when it runs in another web process, never the old
// one.
TEST_P(WebViewScripts, ScriptsReachTheCurrentPage) {
    ASSERT_NO_FATAL_FAILURE(loadShopPage("http://shop.example/", "3"));
    EXPECT_EQ(evaluate("$.cookie('basketCount')"), "3");
    ASSERT_NO_FATAL_FAILURE(loadShopPage("http://shop.example/basket", "4"));
    EXPECT_EQ(evaluate("$.cookie('basketCount')"), "4");
    ASSERT_NO_FATAL_FAILURE(loadShopPage("http://other-shop.example/", "5"));
    EXPECT_EQ(evaluate("$.cookie('basketCount')"), "5");
    ASSERT_NO_FATAL_FAILURE(loadShopPage("http://shop.example/", "6"));
    EXPECT_EQ(evaluate("$.cookie('basketCount')"), "6");
}

// The web process started ahead of the first load reports nothing and leaves no page in the history: the
// first page the user can go back to is the first the view loaded. The pages come from a loopback server,
// as the shop's do: WebKit keeps no history for pages given as text.
TEST_P(WebViewScripts, AWebProcessStartedAheadLeavesNoReportAndNoHistory) {
    g_autoptr(SoupServer) server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(
        server, nullptr,
        +[](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
            static const char kPage[] = "<title>page</title>";
            soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
            soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, kPage,
                                             sizeof kPage - 1);
        },
        nullptr, nullptr);
    ASSERT_TRUE(soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr));
    GSList* uris = soup_server_get_uris(server);
    g_autofree char* base = g_uri_to_string(static_cast<GUri*>(uris->data));
    g_slist_free_full(
        uris, +[](gpointer uri) { g_uri_unref(static_cast<GUri*>(uri)); });
    const std::string first = std::string(base) + "first";
    const std::string second = std::string(base) + "second";

    view_->startWebProcess();
    // A script answered is one the started process ran.
    EXPECT_EQ(evaluate("6 * 7"), "42");
    EXPECT_TRUE(events_.reports.empty()) << events_.reports.front();
    for (const std::string& url : {first, second}) {
        const std::size_t finished = finishes();
        view_->loadRequest(url);
        ASSERT_TRUE(runUntil([&] { return finishes() > finished; })) << url;
    }
    EXPECT_EQ(events_.reports, (std::vector<std::string>{"start", "finish", "start", "finish"}));
    // The history hears of the new page after its load has finished.
    ASSERT_TRUE(runUntil([&] { return webkit_web_view_can_go_back(webKitView_); }));
    WebKitBackForwardList* history = webkit_web_view_get_back_forward_list(webKitView_);
    g_autoptr(GList) back = webkit_back_forward_list_get_back_list(history);
    ASSERT_EQ(g_list_length(back), 1u);
    EXPECT_EQ(webkit_back_forward_list_item_get_uri(WEBKIT_BACK_FORWARD_LIST_ITEM(back->data)), first);
}

// The screen that asked may be gone with its view: the answer then calls nobody.
TEST_P(WebViewScripts, AScriptOnItsWayWhenTheViewGoesIsNeverAnswered) {
    ASSERT_NO_FATAL_FAILURE(loadShopPage("http://shop.example/", "3"));
    bool answered = false;
    view_->evaluateJavaScript("$.cookie('basketCount')",
                              [&](const std::optional<std::string>&) { answered = true; });
    view_.reset();
    runFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(answered);
}

INSTANTIATE_TEST_SUITE_P(Route, WebViewScripts, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("ThroughTheExtension")
                                               : std::string("ThroughWebKit");
                         });

class CookieSyncTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char* folder = g_dir_make_tmp("zelk-cookie-sync-XXXXXX", nullptr);
        folder_ = folder;
        g_free(folder);
        storage_ = std::make_unique<FileCookieStorage>(folder_ + "/cookies.json", &runLoop_);
        session_ = webkit_network_session_new_ephemeral();
        manager_ = webkit_network_session_get_cookie_manager(session_);
        webkit_cookie_manager_set_accept_policy(manager_, WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS);
        observer_ = storage_->addChangeObserver([this](const HttpCookie& cookie, bool removed) {
            changes.push_back((removed ? "-" : "+") + cookie.name + "=" + cookie.value);
        });
    }
    void TearDown() override {
        sync_.reset();
        view_.reset();
        storage_->removeChangeObserver(observer_);
        storage_.reset();
        g_object_unref(session_);
        std::remove((folder_ + "/cookies.json").c_str());
        g_rmdir(folder_.c_str());
    }

    void startSync() {
        sync_ = std::make_unique<WebKitCookieSync>(manager_, *storage_);
        bool ready = false;
        sync_->start([&] { ready = true; });
        ASSERT_TRUE(runUntil([&] { return ready; }));
    }

    // A web view on the synced session, showing a page of shop.example.
    void openShopPage() {
        view_ = std::make_unique<GtkWebView>(
            WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session_, nullptr)));
        view_->setEvents(&events_);
        webkit_web_view_load_html(view_->webKitWebView(), "<p>shop</p>", "http://shop.example/");
        ASSERT_TRUE(runUntil([&] { return events_.finished(); }));
    }

    // WebKit's jar as "name=value". The answer lands in state the callback shares, so one that comes after
    // the wait has given up writes nowhere it should not.
    std::vector<std::string> webKitCookies() {
        struct Answer {
            std::vector<std::string> names;
            bool done = false;
        };
        auto answer = std::make_shared<Answer>();
        webkit_cookie_manager_get_all_cookies(
            manager_, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                const std::shared_ptr<Answer> answer = *takeFromCallback<std::shared_ptr<Answer>>(data);
                GList* list = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source),
                                                                           result, nullptr);
                for (GList* item = list; item; item = item->next) {
                    auto* cookie = static_cast<SoupCookie*>(item->data);
                    answer->names.push_back(std::string(soup_cookie_get_name(cookie)) + "=" +
                                            soup_cookie_get_value(cookie));
                }
                g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
                answer->done = true;
            },
            holdForCallback(answer));
        runUntil([&] { return answer->done; }, std::chrono::seconds(30));
        return answer->names;
    }

    std::optional<std::string> stored(const std::string& name) const {
        for (const HttpCookie& cookie : storage_->cookies()) {
            if (cookie.name == name) {
                return cookie.value;
            }
        }
        return std::nullopt;
    }

    std::string folder_;
    GLibRunLoop runLoop_;  // the storage writes from it, as in the app
    std::unique_ptr<FileCookieStorage> storage_;
    WebKitNetworkSession* session_ = nullptr;
    WebKitCookieManager* manager_ = nullptr;
    std::unique_ptr<WebKitCookieSync> sync_;
    RecordingEvents events_;
    std::unique_ptr<GtkWebView> view_;
    CookieStorage::ObserverId observer_ = 0;
    std::vector<std::string> changes;
};

TEST_F(CookieSyncTest, StoredCookiesReachWebKitBeforeTheFirstPage) {
    HttpCookie locale{"currentLocale", "sv-SE", "shop.example", "/", 4102444800, false, false};
    storage_->setCookie(locale);
    changes.clear();
    startSync();
    EXPECT_EQ(webKitCookies(), (std::vector<std::string>{"currentLocale=sv-SE"}));
    runFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(changes.empty()) << "copying the storage to WebKit came back: " << changes.front();
}

TEST_F(CookieSyncTest, PageCookiesReachTheStorageOnceAndStorageCookiesReachThePage) {
    startSync();
    ASSERT_NO_FATAL_FAILURE(openShopPage());

    // A page writes its basket count, as the shop's "Add to basket" does, twice.
    for (const char* value : {"1", "2"}) {
        bool done = false;
        view_->evaluateJavaScript(std::string("document.cookie = 'basketCount=") + value +
                                      "; expires=Fri, 01 Jan 2100 00:00:00 GMT; path=/'; 1",
                                  [&](const std::optional<std::string>&) { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
        ASSERT_TRUE(runUntil([&] { return stored("basketCount") == value; }, std::chrono::seconds(2)))
            << "the page's basketCount=" << value << " did not reach the storage";
    }
    runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(changes, (std::vector<std::string>{"+basketCount=1", "+basketCount=2"}));

    // A cookie from an HTTP response lands in the storage and reaches the page; then it is deleted.
    changes.clear();
    HttpCookie session{"sessionId", "abc", "shop.example", "/", std::nullopt, false, false};
    storage_->setCookie(session);
    std::optional<std::string> seen;
    ASSERT_TRUE(runUntil(
        [&] {
            bool done = false;
            view_->evaluateJavaScript("document.cookie", [&](const std::optional<std::string>& value) {
                seen = value;
                done = true;
            });
            runUntil([&] { return done; });
            return seen && seen->find("sessionId=abc") != std::string::npos;
        },
        std::chrono::seconds(3)))
        << "the page sees " << seen.value_or("nothing");
    storage_->deleteCookie(session);
    ASSERT_TRUE(runUntil(
        [&] {
            const std::vector<std::string> names = webKitCookies();
            return std::find(names.begin(), names.end(), "sessionId=abc") == names.end();
        },
        std::chrono::seconds(3)));
    runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(changes, (std::vector<std::string>{"+sessionId=abc", "-sessionId=abc"}))
        << "a change copied to WebKit came back to the storage";
    EXPECT_EQ(stored("basketCount"), "2");
}

TEST_F(CookieSyncTest, ABurstOfPageCookiesIsHeldToTheLimitsOnBothSidesWithoutStallingTheMainLoop) {
    startSync();
    ASSERT_NO_FATAL_FAILURE(openShopPage());

    // The longest time the main loop went without running a 5 ms timer, while the burst is taken in.
    using Clock = std::chrono::steady_clock;
    struct Ticker {
        Clock::time_point last = Clock::now();
        Clock::duration longest{};
        guint source = 0;
        ~Ticker() { g_source_remove(source); }
    } ticker;
    ticker.source = g_timeout_add(
        5,
        +[](gpointer data) -> gboolean {
            auto* state = static_cast<Ticker*>(data);
            const Clock::time_point now = Clock::now();
            state->longest = std::max(state->longest, now - state->last);
            state->last = now;
            return G_SOURCE_CONTINUE;
        },
        &ticker);

    constexpr int written = 3000;
    // The stall limit stretches by the load while the burst is taken in: beside twenty other GTK tests a
    // dispatch gets a share of a processor.
    const zelk::testing::LoadWatch load;
    const auto start = Clock::now();
    bool done = false;
    view_->evaluateJavaScript(
        "for (let i = 0; i < " + std::to_string(written) +
            "; ++i) document.cookie = 'c' + i + '=v; expires=Fri, 01 Jan 2100 00:00:00 GMT; "
            "path=/'; 1",
        [&](const std::optional<std::string>&) { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }, std::chrono::seconds(30)));
    const double writtenSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    const std::size_t limit = FileCookieStorage::maxCookiesPerDomain;
    // WebKit's jar is read twice a second only: each read is a walk through all of it.
    bool settled = false;
    while (!settled && Clock::now() - start < std::chrono::seconds(90)) {
        runFor(std::chrono::milliseconds(500));
        settled = storage_->cookies().size() == limit && webKitCookies().size() == limit;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf(
        "%d page cookies: written by the page in %.2f s; settled at %zu stored and %zu in WebKit after "
        "%.2f s; longest main-loop stall %.1f ms at %.1f runnable tasks per processor\n",
        written, writtenSeconds, storage_->cookies().size(), webKitCookies().size(), seconds,
        std::chrono::duration<double, std::milli>(ticker.longest).count(), load.perProcessor());
    std::fflush(stdout);
    ASSERT_TRUE(settled) << "the web view's jar and the storage did not meet at the per-domain limit";
    // Both sides keep the same cookies (WebKit lists its jar in no defined order, so which ones is not
    // the point).
    std::vector<std::string> kept;
    for (const HttpCookie& cookie : storage_->cookies()) {
        kept.push_back(cookie.name + "=" + cookie.value);
    }
    std::vector<std::string> inWebKit = webKitCookies();
    std::sort(kept.begin(), kept.end());
    std::sort(inWebKit.begin(), inWebKit.end());
    EXPECT_EQ(kept, inWebKit);
    EXPECT_LT(ticker.longest, zelk::testing::scaled(std::chrono::milliseconds(500), load))
        << "at " << load.perProcessor() << " runnable tasks per processor";
}

TEST(WebKitHeaderBytes, TheWireCarriesTheWantedBytes) {
    struct Case {
        std::string wire;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Zelk App, Mozilla/5.0 Zelk 2.0", "Zelk App, Mozilla/5.0 Zelk 2.0"},
        {"Z\xC3\xA5lk 2.0", "Z\xE5lk 2.0"},  // the UTF-8 bytes of "å" on the wire: WebKit sends U+00E5 so
        {"\xC3\xA5\xC3\xA4\xC3\xB6", "\xE5\xE4\xF6"},
        {"Z\xE2\x82\xACk", "Z\xE2\x82\xACk"},  // a character past U+00FF cannot be sent byte for byte
        {"Z\xE5lk", "Z\xE5lk"},                // no UTF-8: passed as it is
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WebKitEnvironment::extensionHeaderBytes(c.wire), c.expected) << c.wire;
    }
}

// The highlight's UTF-16 range becomes byte offsets of the UTF-8 title, also past non-ASCII letters and
// characters outside the Basic Multilingual Plane.
TEST(TableCellAttributes, HighlightCoversTheMatchedCharacters) {
    struct Case {
        std::string text;
        std::size_t start, length;
        std::string highlighted;
    };
    const std::vector<Case> cases = {
        {"Claw Hammer", 5, 3, "Ham"},
        {"Slägga och hammare", 11, 3, "ham"},
        {"\xF0\x9F\x94\xA8 Hammer", 3, 3, "Ham"},  // the hammer emoji is two UTF-16 units, four bytes
        {"Short", 3, 10, "rt"},                    // clamped to the end
    };
    for (const Case& c : cases) {
        TableViewCell cell;
        cell.text = c.text;
        cell.textFontSize = 14;
        cell.textHighlight = TextHighlight{c.start, c.length, Color{0, 0.6, 0.96, 1}};
        PangoAttrList* attributes = GtkSuggestionListView::titleAttributes(cell);
        std::string highlighted;
        bool sized = false;
        GSList* all = pango_attr_list_get_attributes(attributes);
        for (GSList* item = all; item; item = item->next) {
            auto* attribute = static_cast<PangoAttribute*>(item->data);
            if (attribute->klass->type == PANGO_ATTR_FOREGROUND) {
                highlighted =
                    c.text.substr(attribute->start_index, attribute->end_index - attribute->start_index);
                auto* colour = reinterpret_cast<PangoAttrColor*>(attribute);
                EXPECT_EQ(colour->color.red, 0) << c.text;
                EXPECT_NEAR(colour->color.green, 0.6 * 65535, 1) << c.text;
            } else if (attribute->klass->type == PANGO_ATTR_ABSOLUTE_SIZE) {
                sized = reinterpret_cast<PangoAttrSize*>(attribute)->size == 14 * PANGO_SCALE;
            }
        }
        g_slist_free_full(all, reinterpret_cast<GDestroyNotify>(pango_attribute_destroy));
        pango_attr_list_unref(attributes);
        EXPECT_EQ(highlighted, c.highlighted) << c.text;
        EXPECT_TRUE(sized) << c.text;
    }
}

}  // namespace
}  // namespace zelk

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    gtk_init();
    return RUN_ALL_TESTS();
}
