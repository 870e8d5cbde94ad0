#include "tests/fakes/FakeViews.h"

#include <gtest/gtest.h>

namespace zelk::testing {

void FakeViewNode::record(const std::string& operation, const std::string& argument) const {
    if (log != nullptr) {
        log->events.push_back(name + "." + operation + "(" + argument + ")");
    }
}

FakeViewNode* FakeViewNode::of(View* view) {
    return dynamic_cast<FakeViewNode*>(view);
}

std::string FakeViewNode::nameOf(View* view) {
    FakeViewNode* node = of(view);
    return node != nullptr ? node->name : std::string(view == nullptr ? "(none)" : "(not a fake)");
}

void FakeWebView::startLoad() {
    ASSERT_NE(delegate_, nullptr) << "the web view has no delegate";
    delegate_->webViewDidStartLoad(*this);
}

void FakeWebView::finishLoad() {
    ASSERT_NE(delegate_, nullptr) << "the web view has no delegate";
    delegate_->webViewDidFinishLoad(*this);
}

void FakeWebView::failLoad(const std::string& description) {
    ASSERT_NE(delegate_, nullptr) << "the web view has no delegate";
    delegate_->webViewDidFailLoadWithError(*this, WebViewError{description});
}

bool FakeWebView::answerScript(const std::optional<std::string>& result) {
    for (Script& script : scripts) {
        if (!script.answered) {
            script.answered = true;
            auto completion = std::move(script.completion);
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
