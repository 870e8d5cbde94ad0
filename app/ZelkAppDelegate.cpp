#include "app/ZelkAppDelegate.h"

#include <memory>
#include <optional>

#include "platform/Log.h"
#include "settings/LocaleSettingsKeys.h"
#include "settings/SettingsDocument.h"

namespace zelk {

ZelkAppDelegate::ZelkAppDelegate(HttpClient& http, UserDefaults& defaults, const JsonReader& reader,
                                 RunLoop& runLoop, std::string settingsUrl)
    : http_(http),
      defaults_(defaults),
      reader_(reader),
      runLoop_(runLoop),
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

bool ZelkAppDelegate::downloadSettings() {
    const HttpResult result = http_.sendSynchronousGet(settingsUrl_);
    if (result.error || !result.response) {
        zelkLog("error during config request: %s",
                result.error ? result.error->description.c_str() : "no response");
        return false;
    }
    storeSettingsDocument(result.response->body);
    return true;
}

void ZelkAppDelegate::downloadSettingsAsynchronously(std::function<void(bool)> done) {
    // Whichever comes first of the answer, the failure and the limit ends the attempt; the others find it
    // ended. The handlers may outlive the delegate's interest, never the delegate itself (it lives for the
    // process).
    struct Attempt {
        std::function<void(bool)> done;
        std::optional<RunLoop::TimerId> limit;
        bool ended = false;
    };
    auto attempt = std::make_shared<Attempt>();
    attempt->done = std::move(done);
    auto end = [this, attempt](bool ok) {
        attempt->ended = true;
        if (attempt->limit) {
            runLoop_.cancelTimer(*attempt->limit);
            attempt->limit.reset();
        }
        auto finished = std::move(attempt->done);
        attempt->done = nullptr;
        if (finished) {
            finished(ok);
        }
    };
    attempt->limit = runLoop_.scheduleTimer(kSettingsRequestLimit, [this, attempt, end] {
        attempt->limit.reset();
        if (attempt->ended) {
            return;
        }
        zelkLog("error during config request: %s",
                ("The request did not end within 30 seconds (" + settingsUrl_ + ").").c_str());
        end(false);
    });
    http_.sendAsynchronousGet(
        settingsUrl_,
        [this, attempt, end](const HttpResponse& response) {
            if (attempt->ended) {
                return;
            }
            storeSettingsDocument(response.body);
            end(true);
        },
        [attempt, end](const HttpError& error) {
            if (attempt->ended) {
                return;
            }
            zelkLog("error during config request: %s", error.description.c_str());
            end(false);
        });
}

void ZelkAppDelegate::storeSettingsDocument(const std::string& body) {
    const JsonParseResult document = reader_.parse(body);
    if (auto reason = SettingsDocument::unusableReason(document)) {
        zelkLog("settings document not usable: %s", reason->c_str());
        return;
    }
    bool stored = false;
    for (JsonValue::Member member : document.value->members()) {
        stored = storeSettingsForLocale(member.value, std::string(member.name)) || stored;
    }
    if (stored) {
        store_.writeToDisk();
    }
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
