// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ZelkAppDelegate.h"

#include "platform/Log.h"
#include "platform/LoggableUrl.h"
#include "settings/LocaleSettingsKeys.h"
#include "settings/SettingsDocument.h"

namespace zelk {

ZelkAppDelegate::ZelkAppDelegate(HttpClient& http, UserDefaults& defaults, const JsonReader& reader,
                                 std::string settingsUrl)
    : http_(http),
      defaults_(defaults),
      reader_(reader),
      store_(defaults),
      settingsUrl_(std::move(settingsUrl)) {}

std::string ZelkAppDelegate::appUserAgent(const std::string& standardUserAgent) {
    return "Zelk App, Mozilla/5.0 " + standardUserAgent + " like AppleWebKit";
}

bool ZelkAppDelegate::applicationDidFinishLaunchingWithOptions(std::function<void()> settingsEnded) {
    // The user agent is in place before the settings request and before the web view's first page.
    const std::string userAgent = appUserAgent(http_.defaultUserAgent());
    http_.setDefaultUserAgent(userAgent);
    defaults_.registerDefaults({{keys::userAgentDefault, JsonValue::string(userAgent)}});
    downloadSettingsAsynchronously([settingsEnded = std::move(settingsEnded)](bool) {
        if (settingsEnded) {
            settingsEnded();
        }
    });
    return true;
}

HttpRequestOptions ZelkAppDelegate::requestOptions() {
    HttpRequestOptions options;
    options.deadline = kSettingsRequestLimit;
    return options;
}

bool ZelkAppDelegate::downloadSettings() {
    zelkDebug("settings request: %s", loggableUrl(settingsUrl_).c_str());
    const HttpResult result = http_.sendSynchronousGet(settingsUrl_, requestOptions());
    if (result.error || !result.response) {
        zelkLog("error during config request: %s",
                result.error ? result.error->description.c_str() : "no response");
        return false;
    }
    noteAnswer(*result.response);
    storeSettingsDocument(result.response->body);
    return true;
}

void ZelkAppDelegate::noteAnswer(const HttpResponse& response) {
    zelkDebug("settings answer: HTTP %d (%s), %zu bytes from %s", response.status,
              response.contentType.empty() ? "no content type" : response.contentType.c_str(),
              response.body.size(), loggableUrl(response.url).c_str());
    // The body is read whatever the status (a shop may answer its document with any status), but a shop
    // team asking why the app shows no connection needs to see an error page for what it is.
    if (response.status < 200 || response.status >= 300) {
        zelkLog("settings request answered HTTP %d (%s)", response.status,
                response.contentType.empty() ? "no content type" : response.contentType.c_str());
    }
}

void ZelkAppDelegate::downloadSettingsAsynchronously(std::function<void(bool)> done) {
    zelkDebug("settings request: %s", loggableUrl(settingsUrl_).c_str());
    http_.sendAsynchronousGet(
        settingsUrl_,
        [this, done](const HttpResponse& response) {
            // What the screen reads is in the defaults now; the durable write follows its set-up, off the
            // path to the first page, leaving the old or the new document on disk as before.
            noteAnswer(response);
            const bool stored = putSettingsDocument(response.body);
            done(true);
            if (stored) {
                store_.writeToDisk();
            }
        },
        [done](const HttpError& error) {
            zelkLog("error during config request: %s", error.description.c_str());
            done(false);
        },
        requestOptions());
}

void ZelkAppDelegate::storeSettingsDocument(const std::string& body) {
    if (putSettingsDocument(body)) {
        store_.writeToDisk();
    }
}

bool ZelkAppDelegate::putSettingsDocument(const std::string& body) {
    if (auto reason = SettingsDocument::unusableSize(body.size())) {
        zelkLog("settings document not usable: %s", reason->c_str());
        return false;
    }
    const JsonParseResult document = reader_.parse(body);
    if (auto reason = SettingsDocument::unusableReason(document)) {
        zelkLog("settings document not usable: %s", reason->c_str());
        return false;
    }
    bool stored = false;
    std::string codes;
    for (JsonValue::Member member : document.value->members()) {
        if (storeSettingsForLocale(member.value, std::string(member.name))) {
            stored = true;
            codes += (codes.empty() ? "" : " ") + std::string(member.name);
        }
    }
    zelkDebug("settings stored for the locales %s", codes.c_str());
    return stored;
}

bool ZelkAppDelegate::storeSettingsForLocale(const JsonValue& localeObject, const std::string& localeCode) {
    auto settings = SettingsDocument::localeSettingsFromLocaleObject(localeObject);
    if (!settings) {
        return false;
    }
    store_.store(*settings, localeCode);
    return true;
}

}  // namespace zelk
