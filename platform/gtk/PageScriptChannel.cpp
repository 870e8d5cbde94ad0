// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/PageScriptChannel.h"

#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/gtk/webextension/PageScriptMessage.h"

namespace zelk {

PageScriptChannel::PageScriptChannel(Fallback fallback)
    : fallback_(std::move(fallback)), self_(std::make_shared<PageScriptChannel*>(this)) {
    // Two sockets rather than a pipe for the scripts: another process of the user can open a pipe's end
    // through /proc/PID/fd and write scripts the page would run, but it cannot open a socket that way. Both
    // pairs are made close-on-exec, and only the web process gets the other ends.
    int scripts[2];
    int answers[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, scripts) != 0) {
        return;
    }
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, answers) != 0) {
        ::close(scripts[0]);
        ::close(scripts[1]);
        return;
    }
    scripts_ = scripts[0];
    extensionScripts_ = scripts[1];
    answers_ = answers[0];
    extensionAnswers_ = answers[1];
    // At the main loop's default priority, one answer per dispatch: a web process that floods the socket
    // gets one answer taken per main-loop iteration and cannot hold back the timers and the input. A source
    // that may not recurse has its descriptor taken out of the main loop's poll and put back around every
    // dispatch, and GLib wakes its loop for each change; the answers are taken in order whichever call reads
    // them.
    GSource* source =
        g_unix_fd_source_new(answers_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR));
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_can_recurse(source, TRUE);
    g_source_set_callback(source, G_SOURCE_FUNC(&PageScriptChannel::onReadable), this, nullptr);
    source_ = g_source_attach(source, nullptr);
    g_source_unref(source);
}

PageScriptChannel::~PageScriptChannel() {
    shut();
    for (int fd : {extensionScripts_, extensionAnswers_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool PageScriptChannel::takeExtensionEnds(int& scripts, int& answers) {
    if (extensionScripts_ < 0 || extensionAnswers_ < 0) {
        return false;
    }
    scripts = std::exchange(extensionScripts_, -1);
    answers = std::exchange(extensionAnswers_, -1);
    return true;
}

bool PageScriptChannel::send(const std::string& script, ScriptCompletion& completion) {
    if (!ready() || script.empty() || script.size() > pagescript::kMaximumScript) {
        return false;
    }
    char frame[4 + pagescript::kMaximumScript];
    const auto length = static_cast<std::uint32_t>(script.size());
    std::memcpy(frame, &length, sizeof length);
    std::memcpy(frame + sizeof length, script.data(), script.size());
    const std::size_t size = sizeof length + script.size();
    if (::send(scripts_, frame, size, MSG_NOSIGNAL | MSG_DONTWAIT) != static_cast<ssize_t>(size)) {
        // A web process that does not read any more, or one that has gone.
        close();
        return false;
    }
    waiting_.push_back(Waiting{nextId_++, script, std::move(completion), false, false, std::nullopt});
    return true;
}

void PageScriptChannel::close() {
    shut();
    std::deque<Waiting> left = std::move(waiting_);
    waiting_.clear();
    for (Waiting& waiting : left) {
        if (waiting.completion) {
            waiting.completion(std::nullopt);
        }
    }
}

void PageScriptChannel::shut() {
    if (source_ != 0) {
        g_source_remove(source_);
        source_ = 0;
    }
    for (int* fd : {&scripts_, &answers_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

gboolean PageScriptChannel::onReadable(gint fd, GIOCondition, gpointer data) {
    auto* self = static_cast<PageScriptChannel*>(data);
    // One answer per call: the main loop calls again while more are there.
    static std::vector<char> buffer(pagescript::kMaximumMessage);
    const ssize_t length = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (length < 0 && (errno == EAGAIN || errno == EINTR)) {
        return G_SOURCE_CONTINUE;
    }
    if (length <= 0) {
        // The extension closed its end: its page or its process went.
        self->source_ = 0;
        self->close();
        return G_SOURCE_REMOVE;
    }
    self->takeAnswer(buffer.data(), static_cast<std::size_t>(length));
    return G_SOURCE_CONTINUE;
}

void PageScriptChannel::takeAnswer(const char* message, std::size_t length) {
    // The extension answers in the order it was asked: this is the answer to the oldest script still open.
    auto open = waiting_.begin();
    while (open != waiting_.end() && (open->answered || open->elsewhere)) {
        ++open;
    }
    if (open == waiting_.end()) {
        // More answers than scripts: a web process that says what it was not asked is not trusted with
        // the page's scripts any more; WebKit evaluates them until the next page offers a new channel.
        close();
        return;
    }
    if (message[0] == pagescript::kTooLong) {
        open->elsewhere = true;
        std::weak_ptr<PageScriptChannel*> weak = self_;
        fallback_(open->script, [weak, id = open->id](const std::optional<std::string>& result) {
            if (auto self = weak.lock()) {
                (*self)->resolve(id, result);
            }
        });
        return;
    }
    open->answered = true;
    if (message[0] == pagescript::kResult && length > 1) {
        open->result.emplace(message + 1, length - 1);
    }
    completeAnswered();
}

void PageScriptChannel::resolve(std::uint64_t id, const std::optional<std::string>& result) {
    for (Waiting& waiting : waiting_) {
        if (waiting.id == id) {
            waiting.answered = true;
            waiting.result = result;
            completeAnswered();
            return;
        }
    }
}

void PageScriptChannel::completeAnswered() {
    while (!waiting_.empty() && waiting_.front().answered) {
        Waiting done = std::move(waiting_.front());
        waiting_.pop_front();
        if (done.completion) {
            done.completion(done.result);
        }
    }
}

}  // namespace zelk
