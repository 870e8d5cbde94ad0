// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/WebView.h"

namespace zelk::testing {

// One ordered record of what the screen did to the fakes that share it, for tests of the order of steps.
// Events read "name.operation(argument)".
struct EventLog {
    std::vector<std::string> events;
    void clear() { events.clear(); }
};

// Records loads and scripts; the test delivers the engine's load reports and the script results.
class FakeWebView : public WebView {
  public:
    explicit FakeWebView(std::string name = "webView") : name(std::move(name)) {}
    struct Script {
        std::string source;
        ScriptCompletion completion;
        bool answered = false;
    };

    void setEvents(WebViewEvents* events) override { events_ = events; }
    void loadRequest(const std::string& url) override {
        loads.push_back(url);
        if (log != nullptr) {
            log->events.push_back(name + ".loadRequest(" + url + ")");
        }
    }
    void stopLoading() override { ++stopCount; }
    bool returnToShownPage() override {
        ++reloadCount;
        return true;
    }
    void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override {
        scripts.push_back(Script{script, std::move(completion)});
    }

    // The engine's reports of one load: started, then finished, or failed followed by its finish.
    void startLoad();
    void finishLoad();
    void failLoad(const std::string& description, WebViewError::Kind kind = WebViewError::Kind::failed,
                  const std::string& url = "");
    // The engine's process for the page ends (crashed or killed) while it showed or loaded pageUrl.
    void endProcess(const std::string& pageUrl);
    // Answers the oldest unanswered script; false when none waits.
    bool answerScript(const std::optional<std::string>& result);
    std::size_t unansweredScripts() const;

    std::string name;
    EventLog* log = nullptr;
    WebViewEvents* events_ = nullptr;
    std::vector<std::string> loads;
    std::vector<Script> scripts;
    int stopCount = 0;
    int reloadCount = 0;
};

}  // namespace zelk::testing
