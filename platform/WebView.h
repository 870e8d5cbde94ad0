#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/View.h"

namespace zelk {

class WebView;

struct WebViewError {
    std::string description;
};

// Load reports: every start is followed by exactly one finish or one failure for the same load. Loads may
// overlap. Reports arrive on the main thread; none arrives after the delegate has been cleared.
class WebViewDelegate {
  public:
    virtual ~WebViewDelegate() = default;
    virtual void webViewDidStartLoad(WebView& webView) = 0;
    virtual void webViewDidFinishLoad(WebView& webView) = 0;
    virtual void webViewDidFailLoadWithError(WebView& webView, const WebViewError& error) = 0;
};

// Shows the shop's pages. A hidden web view keeps its page, goes on loading and goes on reporting.
class WebView : public View {
  public:
    using ScriptCompletion = std::function<void(const std::optional<std::string>& result)>;

    virtual void setDelegate(WebViewDelegate* delegate) = 0;
    // Loads an absolute URL with the default cache policy and time-out.
    virtual void loadRequest(const std::string& url) = 0;
    // Evaluates one script expression in the current page. Evaluation is asynchronous: completion runs
    // later on the main thread with the result as text, or absent when there is no page, the script
    // failed or its result is empty.
    virtual void evaluateJavaScript(const std::string& script, ScriptCompletion completion) = 0;
};

}  // namespace zelk
