#include "platform/gtk/PageScriptChannel.h"

#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/gtk/webextension/PageScriptMessage.h"

namespace zelk {

PageScriptChannel::PageScriptChannel(Fallback fallback)
    : fallback_(std::move(fallback)), self_(std::make_shared<PageScriptChannel*>(this)) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
        return;
    }
    fd_ = ends[0];
    peer_ = ends[1];
    // Ahead of the main loop's other work: an answer completes a sync tick.
    source_ =
        g_unix_fd_add_full(G_PRIORITY_HIGH, fd_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                           &PageScriptChannel::onReadable, this, nullptr);
}

PageScriptChannel::~PageScriptChannel() {
    shut();
    if (peer_ >= 0) {
        ::close(peer_);
    }
}

int PageScriptChannel::takePeer() {
    const int peer = peer_;
    peer_ = -1;
    return peer;
}

bool PageScriptChannel::send(const std::string& script, ScriptCompletion& completion) {
    if (!ready() || script.empty() || script.size() > pagescript::kMaximumMessage) {
        return false;
    }
    if (::send(fd_, script.data(), script.size(), MSG_NOSIGNAL | MSG_DONTWAIT) !=
        static_cast<ssize_t>(script.size())) {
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
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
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
        return;  // more answers than scripts: none of them is trusted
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
