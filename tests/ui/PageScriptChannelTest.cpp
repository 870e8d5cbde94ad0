// SPDX-License-Identifier: GPL-3.0-or-later
// The app's side of the page-script channel against a stand-in for the web process extension: what another
// process of the user can reach, and what a flood of answers does to the main loop.

#include <dirent.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/gtk/PageScriptChannel.h"
#include "platform/gtk/webextension/PageScriptMessage.h"
#include "tests/ui/MainLoopWait.h"

namespace zelk {
namespace {

bool readable(int fd) {
    pollfd polled{fd, POLLIN, 0};
    return poll(&polled, 1, 0) == 1 && (polled.revents & POLLIN) != 0;
}

// Another process of the same user writes into every descriptor of this process that it can open through
// /proc/PID/fd. With a pipe for the scripts it would reach the extension's end and the page would run what
// it wrote.
TEST(PageScriptChannel, AnotherProcessCannotWriteAScript) {
    PageScriptChannel channel([](const std::string&, WebView::ScriptCompletion) {});
    int scripts = -1;
    int answers = -1;
    ASSERT_TRUE(channel.takeExtensionEnds(scripts, answers));
    channel.confirm();
    const std::string command =
        "for fd in /proc/" + std::to_string(getpid()) +
        "/fd/*; do case $fd in */[012]) continue;; esac; printf '\\005\\000\\000\\000alert' 2>/dev/null "
        ">\"$fd\" && echo \"$fd\"; done; true";
    gchar* out = nullptr;
    gint status = 0;
    const gchar* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                             &out, nullptr, &status, nullptr));
    g_free(out);
    EXPECT_FALSE(readable(scripts)) << "a script from another process reached the extension's end";
    // The app's own script still goes through.
    WebView::ScriptCompletion completion = [](const std::optional<std::string>&) {};
    ASSERT_TRUE(channel.send("1 + 1", completion));
    EXPECT_TRUE(readable(scripts));
    close(scripts);
    close(answers);
}

// A web process that sends answers nobody asked for loses the channel, and while it floods the socket a
// timer of the main loop still runs on time.
TEST(PageScriptChannel, AFloodOfAnswersDoesNotStarveTheMainLoop) {
    PageScriptChannel channel([](const std::string&, WebView::ScriptCompletion) {});
    int scripts = -1;
    int answers = -1;
    ASSERT_TRUE(channel.takeExtensionEnds(scripts, answers));
    channel.confirm();
    std::optional<std::string> got;
    bool completed = false;
    WebView::ScriptCompletion completion = [&](const std::optional<std::string>& result) {
        got = result;
        completed = true;
    };
    ASSERT_TRUE(channel.send("basketCount", completion));
    const std::string answer = std::string(1, pagescript::kResult) + "3";
    ASSERT_EQ(::send(answers, answer.data(), answer.size(), MSG_DONTWAIT),
              static_cast<ssize_t>(answer.size()));
    int ticks = 0;
    const guint timer = g_timeout_add(
        10,
        [](gpointer data) -> gboolean {
            ++*static_cast<int*>(data);
            return G_SOURCE_CONTINUE;
        },
        &ticks);
    // Answers keep coming as fast as the socket takes them, from another thread.
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        while (!stop) {
            ::send(answers, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        }
    });
    testing::runMainLoopUntil([] { return false; }, std::chrono::milliseconds(500));
    stop = true;
    flood.join();
    g_source_remove(timer);
    EXPECT_TRUE(completed);
    EXPECT_EQ(got, "3");
    EXPECT_GE(ticks, 20) << "the 10 ms timer ran " << ticks << " times in 0.5 s";
    EXPECT_FALSE(channel.ready()) << "answers nobody asked for kept the channel";
    close(scripts);
    close(answers);
}

}  // namespace
}  // namespace zelk
