#pragma once

#include <webkit/webkit.h>

#include <optional>
#include <string>

#include "platform/WebView.h"
#include "platform/glib/GObjectPtr.h"
#include "platform/gtk/GtkViewBase.h"

namespace zelk {

// The WebView on a WebKitWebView.
//
// WebKit reports a main-frame load with load-changed STARTED and FINISHED, and a failure with load-failed
// followed by a FINISHED of the same load; that FINISHED is swallowed, so that every start gets exactly one
// end report. Returning TRUE from load-failed keeps WebKit from showing its own error page (the screen
// shows its no-connection view instead).
//
// A load that a newer load replaces fails as cancelled before the newer one starts. Its failure is held
// back until the newer load has been reported as started (or for one second when none comes), so that the
// screen sees two overlapping loads rather than a moment with none running, which would flash the
// no-connection view.
class GtkWebView : public GtkViewBase<WebView> {
  public:
    explicit GtkWebView(WebKitWebView* webView);
    ~GtkWebView() override;
    GtkWebView(const GtkWebView&) = delete;
    GtkWebView& operator=(const GtkWebView&) = delete;

    void setDelegate(WebViewDelegate* delegate) override { delegate_ = delegate; }
    void loadRequest(const std::string& url) override;
    void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override;

    WebKitWebView* webKitWebView() const { return WEBKIT_WEB_VIEW(widget()); }
    // The history, for the keyboard and the mouse's back and forward buttons.
    void goBack();
    void goForward();

  private:
    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
    static gboolean onLoadFailed(WebKitWebView* view, WebKitLoadEvent event, const char* uri, GError* error,
                                 gpointer data);
    static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data);
    static void onScriptEvaluated(GObject* source, GAsyncResult* result, gpointer data);
    static gboolean onHeldFailureTimeout(gpointer data);

    void reportFailure(const WebViewError& error);
    void reportHeldFailure();

    WebViewDelegate* delegate_ = nullptr;
    GObjectPtr<GCancellable> scripts_;
    gulong handlers_[3] = {};
    // Starts reported to the delegate whose end has not been reported yet.
    unsigned outstandingLoads_ = 0;
    bool swallowNextFinish_ = false;
    std::optional<WebViewError> heldFailure_;
    guint heldFailureTimer_ = 0;
};

}  // namespace zelk
