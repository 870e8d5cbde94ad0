// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fakes/FakeViews.h"

#include <gtest/gtest.h>

namespace zelk::testing {

// Lets a test play the web engine by sending load reports to the registered events object and
// results to waiting scripts. Each report first asserts that somebody is registered, which fails
// the test and leaves the method otherwise. Scripts are answered oldest first and stay in the list
// afterwards, marked as answered.
void FakeWebView::startLoad() {
    ASSERT_NE(events_, nullptr) << "the web view reports to nobody";
    events_->webViewLoadStarted();
}

void FakeWebView::finishLoad() {
    ASSERT_NE(events_, nullptr) << "the web view reports to nobody";
    events_->webViewLoadFinished();
}

void FakeWebView::failLoad(const std::string& description, WebViewError::Kind kind, const std::string& url) {
    ASSERT_NE(events_, nullptr) << "the web view reports to nobody";
    events_->webViewLoadFailed(WebViewError{description, kind, url});
    events_->webViewLoadFinished();
}

void FakeWebView::endProcess(const std::string& pageUrl) {
    ASSERT_NE(events_, nullptr) << "the web view reports to nobody";
    events_->webViewWebProcessEnded(pageUrl);
}

bool FakeWebView::answerScript(const std::optional<std::string>& result) {
    for (Script& script : scripts) {
        if (!script.answered) {
            script.answered = true;
            // Marked and moved out before it runs: the completion may evaluate another script, and
            // growing the vector would leave this reference dangling.
            auto completion = std::move(script.completion);
            // A script sent without a completion still counts as answered.
            if (completion) {
                completion(result);
            }
            return true;
        }
    }
    return false;
}

std::size_t FakeWebView::unansweredScripts() const {
    std::size_t count = 0;
    for (const Script& script : scripts) {
        count += script.answered ? 0 : 1;
    }
    return count;
}

}  // namespace zelk::testing
