// SPDX-License-Identifier: GPL-3.0-or-later
// Runs inside WebKit's sandboxed web processes. WebKit refuses the app's user-agent string through its
// settings (the comma in it is not valid header grammar), so every request a page sends gets it here. The
// pages announce gzip alone, as every other request of the app does (WebKit's own default adds deflate).
//
// The app passes the header as a byte string. WebKit reads the bytes of a header that an extension sets
// as ISO-8859-1 characters and sends them as UTF-8, so the app hands over the characters whose UTF-8 form
// is the wanted header (see WebKitEnvironment).
//
// It also answers the app's page scripts (the sync tick's read of the basket count) on two sockets
// of their own, which cost the app's main thread far less than WebKit's script evaluation
// (PageScriptMessage.h).

#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit/webkit-web-process-extension.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/gtk/webextension/PageScriptMessage.h"

namespace {

// Set once when the extension starts; lives as long as the web process.
std::string userAgentBytes;
bool userAgentGiven = false;

constexpr const char* kChannelKey = "zelk-page-script-channel";

gboolean onSendRequest(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request)) {
        soup_message_headers_replace(headers, "User-Agent", userAgentBytes.c_str());
        soup_message_headers_replace(headers, "Accept-Encoding", "gzip");
    }
    return FALSE;  // let the request go on
}

// The page's main frame when this process runs it. WebKit deprecates the call because with site isolation
// the main frame may run in another process; then there is none here and the script gets nothing.
WebKitFrame* mainFrameOf(WebKitWebPage* page) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    return webkit_web_page_get_main_frame(page);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

// The answer to a script, as WebKit's own evaluation would give it to the app: the text of a string or a
// number; nothing for other values and for a script that threw.
std::string answer(WebKitWebPage* page, const std::string& script) {
    using namespace zelk::pagescript;
    WebKitFrame* frame = mainFrameOf(page);
    if (!frame) {
        return std::string(1, kNothing);
    }
    g_autoptr(JSCContext) context = webkit_frame_get_js_context(frame);
    g_autoptr(JSCValue) value =
        jsc_context_evaluate(context, script.data(), static_cast<gssize>(script.size()));
    if (jsc_context_get_exception(context)) {
        jsc_context_clear_exception(context);
        return std::string(1, kNothing);
    }
    if (!value || !(jsc_value_is_string(value) || jsc_value_is_number(value))) {
        return std::string(1, kNothing);
    }
    g_autofree char* text = jsc_value_to_string(value);
    std::string reply(1, kResult);
    reply += text ? text : "";
    return reply.size() <= kMaximumMessage ? reply : std::string(1, kTooLong);
}

// The script and answer sockets of one page; owned by the page (its object data), so they go with it.
struct Channel {
    WebKitWebPage* page;
    int scripts;
    int answers;
    guint scriptsSource;
    guint answersSource;
    std::string pending;  // what came on the scripts socket and is not a whole frame yet
};

void destroyChannel(gpointer data) {
    auto* channel = static_cast<Channel*>(data);
    for (guint source : {channel->scriptsSource, channel->answersSource}) {
        if (source != 0) {
            g_source_remove(source);
        }
    }
    close(channel->scripts);
    close(channel->answers);
    delete channel;
}

// Ends the page's channel from one of its own sources' callbacks, whose return value removes that source.
gboolean dropChannel(Channel* channel, guint& runningSource) {
    runningSource = 0;
    g_object_set_data(G_OBJECT(channel->page), kChannelKey, nullptr);
    return G_SOURCE_REMOVE;
}

// Answers every whole frame that has come; false when the channel cannot go on.
bool answerFrames(Channel* channel) {
    using namespace zelk::pagescript;
    std::string& pending = channel->pending;
    std::size_t used = 0;
    while (pending.size() - used >= 4) {
        std::uint32_t length = 0;
        std::memcpy(&length, pending.data() + used, sizeof length);
        if (length == 0 || length > kMaximumScript) {
            return false;
        }
        if (pending.size() - used - 4 < length) {
            break;
        }
        const std::string reply = answer(channel->page, pending.substr(used + 4, length));
        used += 4 + length;
        if (send(channel->answers, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT) !=
            static_cast<ssize_t>(reply.size())) {
            return false;  // the app does not read any more, or has gone
        }
    }
    pending.erase(0, used);
    return true;
}

gboolean onScripts(gint fd, GIOCondition, gpointer data) {
    auto* channel = static_cast<Channel*>(data);
    char buffer[16384];
    const ssize_t length = read(fd, buffer, sizeof buffer);
    if (length < 0 && (errno == EAGAIN || errno == EINTR)) {
        return G_SOURCE_CONTINUE;
    }
    if (length <= 0) {
        return dropChannel(channel, channel->scriptsSource);  // the app closed its end
    }
    channel->pending.append(buffer, static_cast<std::size_t>(length));
    return answerFrames(channel) ? G_SOURCE_CONTINUE : dropChannel(channel, channel->scriptsSource);
}

gboolean onAnswersClosed(gint, GIOCondition, gpointer data) {
    auto* channel = static_cast<Channel*>(data);
    return dropChannel(channel, channel->answersSource);
}

gboolean onUserMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), zelk::pagescript::kChannelMessage) != 0) {
        return FALSE;
    }
    GUnixFDList* fds = webkit_user_message_get_fd_list(message);
    if (!fds || g_unix_fd_list_get_length(fds) != 2) {
        return FALSE;  // WebKit answers that nobody handled it
    }
    const int scripts = g_unix_fd_list_get(fds, 0, nullptr);
    const int answers = g_unix_fd_list_get(fds, 1, nullptr);
    if (scripts < 0 || answers < 0) {
        for (int fd : {scripts, answers}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        return FALSE;
    }
    auto* channel = new Channel{page, scripts, answers, 0, 0, {}};
    channel->scriptsSource =
        g_unix_fd_add(scripts, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &onScripts, channel);
    // The app never writes on the socket: only its end going matters.
    channel->answersSource =
        g_unix_fd_add(answers, static_cast<GIOCondition>(G_IO_HUP | G_IO_ERR), &onAnswersClosed, channel);
    g_object_set_data_full(G_OBJECT(page), kChannelKey, channel, &destroyChannel);
    webkit_user_message_send_reply(message,
                                   webkit_user_message_new(zelk::pagescript::kChannelMessage, nullptr));
    return TRUE;
}

// Tells the app of every press of a key or a pointer button in one of the page's frames, and whether that
// frame is of the page's own origin. WebKit's navigation requests do not say which frame asked: with this
// the app knows where the user gesture behind a request was made, and so whether a frame of another
// origin (or a sandboxed one, whose origin is opaque) asked for it. The listeners live in a script world of
// the app's own, set up before any script of the frame runs: the page's script can neither see nor remove
// them, and a capture listener on the window that comes first hears every press the frame gets. Events a
// script makes are not trusted and do not count.
constexpr const char* kGestureScript = R"((function (report) {
    function sameOriginAsThePage() {
        if (window === window.top) return true;
        try { return window.origin === window.top.origin && window.origin !== 'null'; }
        catch (e) { return false; }
    }
    function pressed(event) { if (event.isTrusted) report(sameOriginAsThePage()); }
    addEventListener('pointerdown', pressed, true);
    addEventListener('keydown', pressed, true);
}))";

WebKitScriptWorld* gestureWorld() {
    static WebKitScriptWorld* world = webkit_script_world_new_with_name("zelk-gestures");
    return world;
}

void reportGesture(gboolean sameOrigin, gpointer data) {
    auto* page = static_cast<WebKitWebPage*>(data);
    webkit_web_page_send_message_to_view(
        page, webkit_user_message_new(zelk::pagescript::kGestureMessage, g_variant_new_boolean(sameOrigin)),
        nullptr, nullptr, nullptr);
}

void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, world);
    // The page outlives its frames' contexts, and the function goes with its context.
    g_autoptr(JSCValue) report = jsc_value_new_function(context, "report", G_CALLBACK(&reportGesture), page,
                                                        nullptr, G_TYPE_NONE, 1, G_TYPE_BOOLEAN);
    g_autoptr(JSCValue) install = jsc_context_evaluate(context, kGestureScript, -1);
    g_autoptr(JSCValue) done = jsc_value_function_call(install, JSC_TYPE_VALUE, report, G_TYPE_NONE);
    jsc_context_clear_exception(context);
}

void onPageCreated(WebKitWebProcessExtension*, WebKitWebPage* page, gpointer) {
    if (userAgentGiven) {
        g_signal_connect(page, "send-request", G_CALLBACK(onSendRequest), nullptr);
    }
    g_signal_connect(page, "user-message-received", G_CALLBACK(onUserMessage), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize_with_user_data(
    WebKitWebProcessExtension* extension, const GVariant* userData) {
    // GLib's getters take a non-const variant but do not change it.
    auto* data = const_cast<GVariant*>(userData);
    if (data && g_variant_is_of_type(data, G_VARIANT_TYPE_BYTESTRING)) {
        userAgentBytes = g_variant_get_bytestring(data);
        userAgentGiven = true;
    } else {
        g_warning("zelk web process extension: no user-agent string given; pages keep WebKit's own");
    }
    g_signal_connect(extension, "page-created", G_CALLBACK(onPageCreated), nullptr);
    g_signal_connect(gestureWorld(), "window-object-cleared", G_CALLBACK(onWindowObjectCleared), nullptr);
}
