#include "platform/gtk/GtkWebView.h"

#include <memory>

namespace zelk {

namespace {

constexpr guint kHeldFailureMilliseconds = 1000;

struct ScriptCall {
    WebView::ScriptCompletion completion;
};

std::string describe(const char* uri, const GError* error) {
    std::string description = error && error->message ? error->message : "unknown error";
    if (uri && *uri) {
        description += std::string(" (") + uri + ")";
    }
    return description;
}

}  // namespace

GtkWebView::GtkWebView(WebKitWebView* webView)
    : GtkViewBase<WebView>(GTK_WIDGET(webView)),
      scripts_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {
    handlers_[0] = g_signal_connect(webView, "load-changed", G_CALLBACK(&GtkWebView::onLoadChanged), this);
    handlers_[1] = g_signal_connect(webView, "load-failed", G_CALLBACK(&GtkWebView::onLoadFailed), this);
    handlers_[2] = g_signal_connect(webView, "decide-policy", G_CALLBACK(&GtkWebView::onDecidePolicy), this);
}

GtkWebView::~GtkWebView() {
    for (gulong handler : handlers_) {
        g_signal_handler_disconnect(widget(), handler);
    }
    if (heldFailureTimer_) {
        g_source_remove(heldFailureTimer_);
    }
    // Evaluations still running end without calling their completions.
    g_cancellable_cancel(scripts_.get());
}

void GtkWebView::loadRequest(const std::string& url) {
    webkit_web_view_load_uri(webKitWebView(), url.c_str());
}

void GtkWebView::goBack() {
    if (webkit_web_view_can_go_back(webKitWebView())) {
        webkit_web_view_go_back(webKitWebView());
    }
}

void GtkWebView::goForward() {
    if (webkit_web_view_can_go_forward(webKitWebView())) {
        webkit_web_view_go_forward(webKitWebView());
    }
}

void GtkWebView::evaluateJavaScript(const std::string& script, ScriptCompletion completion) {
    auto* call = new ScriptCall{std::move(completion)};
    webkit_web_view_evaluate_javascript(webKitWebView(), script.c_str(), -1, nullptr, nullptr, scripts_.get(),
                                        &GtkWebView::onScriptEvaluated, call);
}

void GtkWebView::onScriptEvaluated(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ScriptCall> call(static_cast<ScriptCall*>(data));
    GError* error = nullptr;
    const auto value = GObjectPtr<JSCValue>::adopt(
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error));
    if (error) {
        // A script error (for example "$" not defined on this page) is no result; a cancelled evaluation
        // belongs to a view that is gone.
        const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        g_error_free(error);
        if (!cancelled && call->completion) {
            call->completion(std::nullopt);
        }
        return;
    }
    std::optional<std::string> text;
    // undefined, null and false would come back as those words: only strings and numbers are results.
    if (value && (jsc_value_is_string(value.get()) || jsc_value_is_number(value.get()))) {
        char* string = jsc_value_to_string(value.get());
        if (string && *string) {
            text = string;
        }
        g_free(string);
    }
    if (call->completion) {
        call->completion(text);
    }
}

void GtkWebView::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            ++self->outstandingLoads_;
            if (self->delegate_) {
                self->delegate_->webViewDidStartLoad(*self);
            }
            self->reportHeldFailure();
            break;
        case WEBKIT_LOAD_FINISHED:
            if (self->swallowNextFinish_) {
                self->swallowNextFinish_ = false;
                break;
            }
            if (self->outstandingLoads_ > 0) {
                --self->outstandingLoads_;
                if (self->delegate_) {
                    self->delegate_->webViewDidFinishLoad(*self);
                }
            }
            break;
        default:
            break;
    }
}

gboolean GtkWebView::onLoadFailed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error,
                                  gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    // WebKit ends a failed load with a FINISHED as well; this report is its end.
    self->swallowNextFinish_ = true;
    WebViewError failure{describe(uri, error)};
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
        self->outstandingLoads_ > 0 && !self->heldFailure_) {
        self->heldFailure_ = std::move(failure);
        self->heldFailureTimer_ =
            g_timeout_add(kHeldFailureMilliseconds, &GtkWebView::onHeldFailureTimeout, self);
        return TRUE;
    }
    self->reportFailure(failure);
    return TRUE;
}

gboolean GtkWebView::onHeldFailureTimeout(gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    self->heldFailureTimer_ = 0;
    self->reportHeldFailure();
    return G_SOURCE_REMOVE;
}

void GtkWebView::reportHeldFailure() {
    if (!heldFailure_) {
        return;
    }
    if (heldFailureTimer_) {
        g_source_remove(heldFailureTimer_);
        heldFailureTimer_ = 0;
    }
    const WebViewError failure = std::move(*heldFailure_);
    heldFailure_.reset();
    reportFailure(failure);
}

void GtkWebView::reportFailure(const WebViewError& error) {
    if (outstandingLoads_ == 0) {
        return;
    }
    --outstandingLoads_;
    if (delegate_) {
        delegate_->webViewDidFailLoadWithError(*this, error);
    }
}

gboolean GtkWebView::onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer) {
    // The app has one window: a link meant for a new one opens in the web view itself.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    webkit_policy_decision_ignore(decision);
    if (request) {
        webkit_web_view_load_request(view, request);
    }
    return TRUE;
}

}  // namespace zelk
