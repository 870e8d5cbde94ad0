#pragma once

#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <functional>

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

}  // namespace zelk::testing
