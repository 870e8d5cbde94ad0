// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <webkit/webkit.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/WebView.h"
#include "platform/glib/GObjectPtr.h"
#include "platform/gtk/PageScriptChannel.h"

namespace zelk {

// The WebView on a WebKitWebView. It forwards WebKit's reports as they come (the browser screen pairs
// them) and carries out the screen's navigation decisions:
//
// - load-changed STARTED and FINISHED, load-failed (TRUE, so that WebKit shows no error page of its own:
//   the screen has its no-connection view) and the end of is-loading go to the events as they are.
// - Every navigation and new-window request (window.open() included) is decided by the events before WebKit
//   starts it, redirects included. The request says which press of the user led to it and whether that
//   press was in a frame of another origin, as the web process extension reports the presses; a new window
//   whose referrer is of another origin than the page counts as asked for by another origin too. A new-window
//   request that may load becomes a navigation of this view started from its page, as a link of the page
//   would start it, so that WebKit's own checks apply. A URL for the desktop is handed to the desktop's
//   default handler for its scheme.
// - Scripts go to the current page through the web process extension (PageScriptChannel), which each
//   committed load offers a channel of its own; until the page's extension has taken it, and without the
//   extension, WebKit's own evaluation answers. The results are the same either way: the text of a string
//   or a number, nothing for any other value or a script that failed.
// - Tab and Shift+Tab past the page's last or first link move the keyboard focus out of the page by one
//   control: WebKit moves it out itself and then hands the same key back to the window, whose own move of
//   the focus for that key is stopped.
class GtkWebView : public WebView {
  public:
    explicit GtkWebView(WebKitWebView* webView);
    ~GtkWebView() override;
    GtkWebView(const GtkWebView&) = delete;
    GtkWebView& operator=(const GtkWebView&) = delete;

    void setEvents(WebViewEvents* events) override { events_ = events; }
    void loadRequest(const std::string& url) override;
    void stopLoading() override;
    void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override;
    bool returnToShownPage() override;

    // Starts the view's web process without loading a page, so that a first load that has to wait for
    // something else (the settings request) does not wait for the process as well. Nothing is reported
    // and the history stays empty; the first load then goes to this process.
    void startWebProcess();

    WebKitWebView* webKitWebView() const { return view_.get(); }
    // Whether scripts go to the current page through the web process extension's channel.
    bool scriptsGoThroughTheExtension() const { return channel_ && channel_->ready(); }
    // The history, for the keyboard and the mouse's back and forward buttons.
    void goBack();
    void goForward();
    void reload();
    double zoomLevel() const;
    void setZoomLevel(double level);

  private:
    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
    static gboolean onLoadFailed(WebKitWebView* view, WebKitLoadEvent event, const char* uri, GError* error,
                                 gpointer data);
    static void onIsLoading(GObject* view, GParamSpec* property, gpointer data);
    static void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                       gpointer data);
    static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data);
    static gboolean onUserMessage(WebKitWebView* view, WebKitUserMessage* message, gpointer data);
    static gboolean onContextMenu(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit,
                                  gpointer data);
    static void onDownloadStarted(WebKitNetworkSession* session, WebKitDownload* download, gpointer data);
    static GtkWidget* onCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer data);
    static void onScriptEvaluated(GObject* source, GAsyncResult* result, gpointer data);
    static void onScriptChannelTaken(GObject* source, GAsyncResult* result, gpointer data);
    static void onDesktopLaunched(GObject* source, GAsyncResult* result, gpointer data);
    static void onRootChanged(GObject* view, GParamSpec* property, gpointer data);
    static gboolean onWindowKeyPressed(GtkEventControllerKey* keys, guint keyval, guint keycode,
                                       GdkModifierType state, gpointer data);

    void evaluateInWebKit(const std::string& script, ScriptCompletion completion);
    void offerScriptChannel();
    NavigationRequest requestOf(WebKitNavigationAction* action, bool newWindow) const;
    void carryOut(const NavigationRequest& asked, NavigationDecision decided);
    void navigateFromThePage(const std::string& url);
    void openOnDesktop(const std::string& url);
    void followWindow();
    void leaveWindow();
    bool focusIsInside() const;
    void forgetTabs();

    GObjectPtr<WebKitWebView> view_;
    WebViewEvents* events_ = nullptr;
    // Cancelled when the view goes: evaluations and launches still running end without calling back.
    GObjectPtr<GCancellable> pending_;
    gulong handlers_[9] = {};
    // Downloads start on the network session; the page's are refused.
    GObjectPtr<WebKitNetworkSession> session_;
    gulong downloadHandler_ = 0;
    // The presses of keys and pointer buttons in the page that the web process extension has reported
    // (the number of the last), and whether the last was in a frame of another origin than the page's.
    std::uint64_t gesture_ = 0;
    bool gestureFromAnotherOrigin_ = false;
    // The key controller this view puts on its window (the window owns it), to see the keys WebKit hands
    // back; cleared if the window goes first.
    GtkEventController* windowKeys_ = nullptr;
    // The Tab presses that went to the page and may come back from WebKit, the newest last, a reference each
    // (so that no later event can have the same address). A Tab the page takes never comes back; the oldest
    // are let go.
    std::deque<GdkEvent*> tabsToThePage_;
    // The URLs of the page last committed and of the one before it, and whether the last load started got
    // as far as that.
    std::string shownUri_;
    std::string shownBefore_;
    bool lastLoadCommitted_ = false;
    // The URL the last load started with, and whether WebKit committed an empty page in its place.
    std::string startedUri_;
    bool blankedLoad_ = false;
    // The redirect target the app's rule refused last, for the failure WebKit reports next.
    std::string refusedRedirect_;
    // Scripts go to the current page through the web process extension on this channel once it has taken
    // it, and through WebKit's own evaluation before that or without an extension.
    std::unique_ptr<PageScriptChannel> channel_;
    std::uint64_t channelNumber_ = 0;  // counts the channels offered, so that a late reply finds its own
};

}  // namespace zelk
