#pragma once

#include <functional>
#include <string>

#include "platform/HttpClient.h"
#include "platform/JsonReader.h"
#include "platform/UserDefaults.h"
#include "settings/LocaleSettingsStore.h"

namespace zelk {

// The application delegate: at launch it installs the app's user-agent string and downloads the settings
// document, before the first screen is shown. After launch it does nothing more.
class ZelkAppDelegate {
  public:
    ZelkAppDelegate(HttpClient& http, UserDefaults& defaults, const JsonReader& reader,
                    std::string settingsUrl);

    // Always true. Blocks until the settings request has ended.
    bool applicationDidFinishLaunchingWithOptions();

    // False when the request failed; true otherwise, also when the body was no usable document.
    bool downloadSettings();
    // The same request without blocking, for a later attempt when the launch's request failed: done runs
    // on the main thread with what downloadSettings would have returned.
    void downloadSettingsAsynchronously(std::function<void(bool)> done);
    void storeSettingsForLocale(const JsonValue& localeObject, const std::string& localeCode);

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
    void storeSettingsDocument(const std::string& body);

    HttpClient& http_;
    UserDefaults& defaults_;
    const JsonReader& reader_;
    LocaleSettingsStore store_;
    std::string settingsUrl_;
};

}  // namespace zelk
