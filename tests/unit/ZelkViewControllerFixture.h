// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "browser/LastBasketCount.h"
#include "browser/ZelkViewController.h"
#include "platform/simdjson/SimdJsonReader.h"
#include "settings/LocaleSettingsStore.h"
#include "tests/fakes/CapturingLogSink.h"
#include "tests/fakes/FakeBrowserChrome.h"
#include "tests/fakes/FakeHttpClient.h"
#include "tests/fakes/FakeProgressOverlay.h"
#include "tests/fakes/FakeRunLoop.h"
#include "tests/fakes/FakeScreenHost.h"
#include "tests/fakes/FakeSearchViews.h"
#include "tests/fakes/FakeViewFactory.h"
#include "tests/fakes/FakeViews.h"
#include "tests/fakes/InMemoryCookieStorage.h"
#include "tests/fakes/InMemoryUserDefaults.h"

namespace zelk::testing {

// The browser screen on fakes: its chrome, the web view, the search field and the suggestion list.
class ZelkViewControllerTest : public ::testing::Test {
  protected:
    ZelkViewControllerTest() {
        LastBasketCount::set(0);  // what a new process starts with

        webView.log = &log;
        chrome.log = &log;
        searchField.log = &log;
        suggestionList.log = &log;
        overlay.log = &log;
        log.clear();
    }

    // The settings of one locale; every label and URL carries the code, so a test sees which locale is used.
    static std::string settingsJson(const std::string& code) {
        std::string json = R"({
          "productsButton": {"title": "Products {c}", "url": "http://other.example/{c}/products"},
          "findStoresButton": {"title": "Stores {c}", "url": "http://shop.example/{c}/stores"},
          "basketButton": {"title": "Basket {c}", "url": "http://shop.example/{c}/basket"},
          "catalogueButton": {"title": "Catalogue {c}", "url": "http://shop.example/{c}/catalogue"},
          "moreItems": [{"title": "Offers {c}", "url": "http://shop.example/{c}/offers"},
                        {"title": "Help {c}", "url": "http://shop.example/{c}/help"},
                        {"title": "About {c}", "url": "http://shop.example/{c}/about"}],
          "moreButtonTitle": "More {c}",
          "host": "http://shop.example/{c}",
          "autosuggestURL": "http://shop.example/{c}/suggest?q=",
          "searchURL": "http://shop.example/{c}/search?q=%s",
          "searchLabel": "Search {c}",
          "errorTitle": "No connection {c}",
          "errorDescription": "Check the network {c}",
          "storeLocatorURL": "http://shop.example/{c}/stores.json"
        })";
        for (std::size_t at = json.find("{c}"); at != std::string::npos; at = json.find("{c}", at)) {
            json.replace(at, 3, code);
        }
        return json;
    }

    void storeLocale(const std::string& code, const std::string& json) {
        JsonParseResult parsed = reader.parse(json);
        ASSERT_TRUE(parsed.value) << parsed.error;
        LocaleSettingsStore(defaults).store(*parsed.value, code);
    }
    void storeLocale(const std::string& code) { storeLocale(code, settingsJson(code)); }

    // Stores the locale's settings with one member changed (or left out when value is empty).
    void storeLocaleWith(const std::string& code, const std::string& key, const std::string& value) {
        JsonParseResult parsed = reader.parse(settingsJson(code));
        ASSERT_TRUE(parsed.value);
        JsonDocumentBuilder builder;
        builder.beginObject();
        for (const auto& member : parsed.value->members()) {
            if (member.name == key) {
                continue;
            }
            builder.key(member.name);
            builder.addValue(member.value);
        }
        if (!value.empty()) {
            JsonParseResult replacement = reader.parse("[" + value + "]");
            ASSERT_TRUE(replacement.value) << replacement.error;
            builder.key(key);
            builder.addValue(*replacement.value->element(0));
        }
        builder.endObject();
        LocaleSettingsStore(defaults).store(builder.finish(), code);
    }

    // Creates the screen on the layout and runs its set-up (beforeSetUp runs on the screen just before).
    ZelkViewController& start(const std::function<void(ZelkViewController&)>& beforeSetUp = {}) {
        screen = std::make_unique<ZelkViewController>(ZelkViewController::Collaborators{
            .runLoop = runLoop,
            .cookieStorage = cookies,
            .userDefaults = defaults,
            .httpClient = http,
            .jsonReader = reader,
            .progressOverlay = overlay,
            .chrome = chrome,
            .screenHost = host,
            .deviceLocale = deviceLocale,
            .systemVersion = systemVersion,
        });
        screen->setWebView(&webView);
        screen->search().setSearchField(&searchField);
        screen->search().setSuggestionList(&suggestionList);
        if (beforeSetUp) {
            beforeSetUp(*screen);
        }
        screen->viewDidLoad();
        return *screen;
    }

    // A stored "sv-SE" locale chosen by its cookie, the start page loaded: the screen in browsing mode.
    ZelkViewController& startBrowsing() {
        storeLocale("sv-SE");
        cookies.set("currentLocale", "sv-SE");
        start();
        webView.startLoad();
        webView.finishLoad();
        EXPECT_EQ(screen->mode(), ZelkViewController::kModeBrowsing);
        webView.loads.clear();
        log.clear();
        return *screen;
    }

    // One timer tick whose page answers the basket count script with result.
    void tick(const std::optional<std::string>& result) {
        const std::size_t before = webView.scripts.size();
        runLoop.advance(RunLoop::Seconds(3.0));
        ASSERT_EQ(webView.scripts.size(), before + 1) << "the tick evaluated no script";
        ASSERT_TRUE(webView.answerScript(result));
    }

    CapturingLogSink logSink;
    EventLog log;
    FakeRunLoop runLoop;
    InMemoryCookieStorage cookies;
    InMemoryUserDefaults defaults;
    FakeHttpClient http;
    SimdJsonReader reader;
    FakeProgressOverlay overlay;
    FakeBrowserChrome chrome;
    FakeViewFactory factory;  // for the screens shown over this one
    FakeScreenHost host;
    LocaleInfo deviceLocale{"sv", "SE", "sv_SE"};
    std::string systemVersion = "6.1";

    FakeWebView webView;
    FakeSearchField searchField;
    FakeSuggestionList suggestionList;

    // Last, so that it goes first: the layout outlives the screen, as in the app.
    std::unique_ptr<ZelkViewController> screen;
};

}  // namespace zelk::testing
