// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace zelk {

class WebView;

struct WebViewError {
    enum class Kind {
        // The page could not be loaded (network, server, time-out).
        failed,
        // The engine gave the load up: a newer load replaced it, or it was stopped.
        cancelled,
        // The app's own navigation rule refused where the load led (a redirect to a file: URL, say).
        refused,
        // The engine's process that ran the page ended (it crashed or was killed).
        processEnded,
        // The user stopped it.
        stopped,
    };
    WebViewError() = default;
    WebViewError(std::string description, Kind kind = Kind::failed, std::string url = {})
        : description(std::move(description)), kind(kind), url(std::move(url)) {}

    std::string description;
    Kind kind = Kind::failed;
    // The page the load was for; empty when the engine does not say.
    std::string url;
};

// The paired load reports the browser screen acts on: every start is followed by exactly one finish or
// one failure. Loads may overlap. Reports arrive on the main thread.
class WebViewDelegate {
  public:
    virtual ~WebViewDelegate() = default;
    virtual void webViewDidStartLoad() = 0;
    virtual void webViewDidFinishLoad() = 0;
    virtual void webViewDidFailLoadWithError(const WebViewError& error) = 0;
};

// A navigation the engine asks about before it starts it (or follows a redirect). The engine asks for the
// page's frames as well.
struct NavigationRequest {
    std::string url;
    // Asked for by a page as a new window (target=_blank, window.open).
    bool newWindow = false;
    // A server's redirect of a load that has already started.
    bool redirect = false;
    // Caused by a click or a key of the user rather than by a page's script.
    bool userGesture = false;
    // Which press of a key or a pointer button led to it (they are numbered from 1 as they come); 0 for
    // none known.
    std::uint64_t gesture = 0;
    // Asked for from a frame of another origin than the page, or from a sandboxed frame (or the engine
    // cannot say where it was asked for).
    bool fromAnotherOrigin = false;
    // A request with a body (a form's POST): a new window cannot carry it over.
    bool withBody = false;
};

enum class NavigationDecision {
    // Loaded in the web view (a new-window request becomes a navigation of the web view itself).
    load,
    // Not loaded: handed to the desktop's handler for the URL's scheme (tel:, mailto:, ...).
    openOnDesktop,
    // Not loaded at all.
    refuse,
};

// What the web engine reports, as it reports it: starts and ends need not pair up, a failure is followed
// by a finish of the same load, an end may never come. The browser screen pairs them.
class WebViewEvents {
  public:
    virtual ~WebViewEvents() = default;
    virtual void webViewLoadStarted() = 0;
    virtual void webViewLoadFinished() = 0;
    virtual void webViewLoadFailed(const WebViewError& error) = 0;
    // The engine loads nothing any more (whether or not it reported the end of its load).
    virtual void webViewStoppedLoading() = 0;
    virtual NavigationDecision webViewDecideNavigation(const NavigationRequest& request) = 0;
    // A URL of a desktop scheme that no application on the desktop handles.
    virtual void webViewCouldNotOpenOnDesktop(const std::string& url) = 0;
    // The engine's process that ran the page ended; pageUrl is the page it showed or was loading (empty
    // when none). The engine starts a new process for the next load.
    virtual void webViewWebProcessEnded(const std::string& pageUrl) = 0;
    // The page asked for a download, which the app does not make.
    virtual void webViewRefusedDownload() = 0;
};

// Shows the shop's pages. A web view that the no-connection view hides keeps its page, goes on loading and
// goes on reporting.
class WebView {
  public:
    virtual ~WebView() = default;
    using ScriptCompletion = std::function<void(const std::optional<std::string>& result)>;

    // None arrives after the events have been cleared.
    virtual void setEvents(WebViewEvents* events) = 0;
    // Loads an absolute URL with the default cache policy and time-out.
    virtual void loadRequest(const std::string& url) = 0;
    // Stops the load in progress, if any.
    virtual void stopLoading() = 0;
    // Brings back the page shown before a load that failed, when that load replaced it (the engine commits
    // some refused loads as an empty page): back in the history, else by loading it again. False, doing
    // nothing, when the page shown is still the one from before.
    virtual bool returnToShownPage() = 0;
    // Evaluates one script expression in the current page. Evaluation is asynchronous: completion runs
    // later on the main thread with the result as text, or absent when there is no page, the script
    // failed or its result is empty.
    virtual void evaluateJavaScript(const std::string& script, ScriptCompletion completion) = 0;
};

}  // namespace zelk
