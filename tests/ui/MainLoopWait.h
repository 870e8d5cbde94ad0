// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zelk::testing {

// Runs the default main context until done() or the time-out; false on the time-out.
inline bool runMainLoopUntil(const std::function<bool()>& done,
                             std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

// A time the code promises, stretched as the UI tests' are (ZELK_UI_TIME_SCALE; the sanitizer build
// runs some three times slower).
inline std::chrono::milliseconds scaled(std::chrono::milliseconds promised) {
    const char* value = std::getenv("ZELK_UI_TIME_SCALE");
    const double scale = value ? std::atof(value) : 1.0;
    return std::chrono::milliseconds(
        static_cast<std::chrono::milliseconds::rep>(promised.count() * (scale > 1.0 ? scale : 1.0)));
}

// The machine's runnable tasks per processor while it lives: the kernel's count (the fourth field of
// /proc/loadavg), sampled ten times a second on a thread of its own. A time measured on a machine with more
// runnable work than processors stretches by that much; the load average trails by a minute and would miss
// the tests that run beside this one.
class LoadWatch {
  public:
    LoadWatch() : thread_([this] { run(); }) {}
    ~LoadWatch() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    LoadWatch(const LoadWatch&) = delete;
    LoadWatch& operator=(const LoadWatch&) = delete;

    double perProcessor() const {
        std::lock_guard<std::mutex> lock(mutex_);
        const double processors = std::max(1u, std::thread::hardware_concurrency());
        return samples_ == 0 ? 0.0 : total_ / samples_ / processors;
    }

  private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            lock.unlock();
            std::ifstream loadavg("/proc/loadavg");
            double one = 0, five = 0, fifteen = 0;
            std::string tasks;  // "runnable/all"
            const bool read = static_cast<bool>(loadavg >> one >> five >> fifteen >> tasks);
            lock.lock();
            if (read) {
                total_ += std::atof(tasks.c_str());
                ++samples_;
            }
            wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_; });
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    double total_ = 0;
    long samples_ = 0;
    std::thread thread_;  // last: it starts once the rest is set up
};

// As above, and stretched by the load per processor the watch saw.
inline std::chrono::milliseconds scaled(std::chrono::milliseconds promised, const LoadWatch& load) {
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(
        scaled(promised).count() * std::max(1.0, load.perProcessor())));
}

}  // namespace zelk::testing
