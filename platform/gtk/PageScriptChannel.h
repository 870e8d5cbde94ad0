// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <glib.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/WebView.h"

namespace zelk {

// The app's ends of two sockets to the web process extension, for scripts to be evaluated in one
// page's main world. WebKit's own evaluation costs the main thread a round of its inter-process machinery
// and a JavaScript value in a context of the app's own on every call; here a script is one write and its
// answer one read (see webextension/PageScriptMessage.h). Completions run in the order of their scripts.
// Main thread only.
class PageScriptChannel {
  public:
    using ScriptCompletion = WebView::ScriptCompletion;
    // Evaluates a script whose result was too long for the channel some other way.
    using Fallback = std::function<void(const std::string& script, ScriptCompletion completion)>;

    explicit PageScriptChannel(Fallback fallback);
    ~PageScriptChannel();
    PageScriptChannel(const PageScriptChannel&) = delete;
    PageScriptChannel& operator=(const PageScriptChannel&) = delete;

    // The extension's ends, to be handed to it: the scripts' socket and the answers' socket, in that order.
    // False once taken, or when they could not be made.
    bool takeExtensionEnds(int& scripts, int& answers);
    // The extension holds the other end: scripts may be sent.
    void confirm() { confirmed_ = true; }
    bool ready() const { return confirmed_ && answers_ >= 0; }
    // Sends the script; completion runs when its answer has come. Returns false, leaving completion as it
    // was, when the channel is not ready, the script is too long or the socket does not take it.
    bool send(const std::string& script, ScriptCompletion& completion);
    // Ends the channel: the scripts still waiting for their answers get nothing, as a failed evaluation.
    void close();

  private:
    struct Waiting {
        std::uint64_t id;
        std::string script;
        ScriptCompletion completion;
        bool answered = false;
        bool elsewhere = false;  // handed to the fallback
        std::optional<std::string> result;
    };
    static gboolean onReadable(gint fd, GIOCondition condition, gpointer data);
    void takeAnswer(const char* message, std::size_t length);
    void resolve(std::uint64_t id, const std::optional<std::string>& result);
    // Completes the answered scripts at the front, in order.
    void completeAnswered();
    void shut();

    Fallback fallback_;
    int scripts_ = -1;
    int answers_ = -1;
    int extensionScripts_ = -1;
    int extensionAnswers_ = -1;
    guint source_ = 0;
    bool confirmed_ = false;
    std::uint64_t nextId_ = 1;
    std::deque<Waiting> waiting_;
    // Fallback evaluations hold this weakly: one that ends after the channel has gone does nothing.
    std::shared_ptr<PageScriptChannel*> self_;
};

}  // namespace zelk
