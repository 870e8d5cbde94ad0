// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/integration/DemoShop.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace zelk::testing {

// Ties the shop's child process to the lifetime of this object. The constructor makes the log
// folder, spawns the binary with port 0 and learns the real port from the line the child prints;
// the destructor ends the child before it deletes the log. A failed start leaves port_ at 0, which
// callers must check before they send requests.
DemoShop::DemoShop(std::vector<std::string> extraArguments) {
    char* folder = g_dir_make_tmp("zelk-demo-shop-XXXXXX", nullptr);
    folder_ = folder ? folder : "/tmp";
    g_free(folder);
    logPath_ = folder_ + "/requests.log";
    std::vector<std::string> arguments = {ZELK_DEMO_SHOP, "--port", "0", "--log", logPath_};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    // Ends the list for the spawn call. The pointers borrow from arguments, which must not change
    // from here on.
    argv.push_back(nullptr);
    int output = -1;
    if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                  &pid_, nullptr, &output, nullptr, nullptr)) {
        return;
    }
    // Reads the "listening" line, waiting at most ten seconds.
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd entry{output, POLLIN, 0};
        if (::poll(&entry, 1, 100) <= 0) {
            continue;
        }
        char c;
        if (::read(output, &c, 1) != 1) {
            break;
        }
        line.push_back(c);
    }
    ::close(output);
    const std::string prefix = "zelk-demo-shop listening on http://127.0.0.1:";
    if (line.compare(0, prefix.size(), prefix) == 0) {
        port_ = std::atoi(line.c_str() + prefix.size());
    }
}

DemoShop::~DemoShop() {
    // pid_ stays 0 after a failed spawn, and kill with 0 would signal the test's own process
    // group.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        // Fifty tries 100 ms apart give the child about five seconds before SIGKILL; waitpid also
        // reaps it, which DO_NOT_REAP_CHILD leaves to us.
        for (int i = 0; i < 50 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (i == 49) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
        }
        g_spawn_close_pid(pid_);
    }
    std::remove(logPath_.c_str());
    ::rmdir(folder_.c_str());
}

std::string DemoShop::log() const {
    std::ifstream in(logPath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace zelk::testing
