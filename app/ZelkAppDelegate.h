// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/HttpClient.h"
#include "platform/JsonReader.h"
#include "platform/UserDefaults.h"
#include "settings/LocaleSettingsStore.h"

namespace zelk {

// The application delegate: at launch it installs the app's user-agent string and starts the settings
// download; the first screen is set up once that request has ended. After launch it does nothing more.
class ZelkAppDelegate {
  public:
    // A settings request that is still running after this long has failed, however slowly its data still
    // trickles in: the launch waits for it.
    static constexpr std::chrono::duration<double> kSettingsRequestLimit{30.0};

    ZelkAppDelegate(HttpClient& http, UserDefaults& defaults, const JsonReader& reader,
                    std::string settingsUrl);

    // Always true. Installs the user agent, then starts the settings request without blocking;
    // settingsEnded runs on the main thread once it has ended (stored, unusable, failed or over its limit).
    bool applicationDidFinishLaunchingWithOptions(std::function<void()> settingsEnded = {});

    // False when the request failed (also when it ran longer than kSettingsRequestLimit); true otherwise,
    // also when the body was no usable document. Blocks.
    bool downloadSettings();
    // The same request without blocking, failing when it runs longer than kSettingsRequestLimit: done runs on
    // the main thread with what downloadSettings would have returned.
    void downloadSettingsAsynchronously(std::function<void(bool)> done);
    // Stores every locale of a settings document and writes the defaults to disk once, in one durable
    // replace: a crash leaves the document before or after this one, never part of it.
    void storeSettingsDocument(const std::string& body);
    // Puts one locale's settings into the defaults, for storeSettingsDocument to write; false when the
    // locale object is no object.
    bool storeSettingsForLocale(const JsonValue& localeObject, const std::string& localeCode);

    // The application's life-cycle notifications: received and ignored.
    void applicationWillResignActive() {}
    void applicationDidEnterBackground() {}
    void applicationWillEnterForeground() {}
    void applicationDidBecomeActive() {}
    void applicationWillTerminate() {}

    // The user-agent string installed at launch ("Zelk App, Mozilla/5.0 ... like AppleWebKit").
    static std::string appUserAgent(const std::string& standardUserAgent);

    const std::string& settingsUrl() const { return settingsUrl_; }

  private:
    static HttpRequestOptions requestOptions();
    // Logs an answer that was no success, before what its body is found to be.
    static void noteAnswer(const HttpResponse& response);
    // Puts every locale of the document into the defaults, unwritten; false when none was usable.
    bool putSettingsDocument(const std::string& body);

    HttpClient& http_;
    UserDefaults& defaults_;
    const JsonReader& reader_;
    LocaleSettingsStore store_;
    std::string settingsUrl_;
};

}  // namespace zelk
