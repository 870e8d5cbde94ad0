// SPDX-License-Identifier: GPL-3.0-or-later
#include "demoshop/FaultSwitches.h"

#include <nlohmann/json.hpp>

namespace zelk::demoshop {

// Keeps one set of fault settings that several threads may read and change, and tests paths
// against patterns. Each change is made under the mutex, and snapshot() returns a copy, so a
// caller can go on using it without the lock while others change the settings. matches() tries the
// patterns in turn: "/a*" fits "/a" and "/abc", "/a" fits only itself, and an empty pattern fits
// only an empty path.
bool FaultSettings::matches(const std::vector<std::string>& patterns, std::string_view path) {
    for (const auto& pattern : patterns) {
        if (!pattern.empty() && pattern.back() == '*') {
            std::string_view prefix(pattern.data(), pattern.size() - 1);
            if (path.substr(0, prefix.size()) == prefix) {
                return true;
            }
        } else if (path == pattern) {
            return true;
        }
    }
    return false;
}

FaultSettings FaultSwitches::snapshot() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

void FaultSwitches::setPagesDown(bool down) {
    std::lock_guard lock(mutex_);
    settings_.pagesDown = down;
}

void FaultSwitches::setDelay(int milliseconds) {
    std::lock_guard lock(mutex_);
    settings_.delayMilliseconds = milliseconds;
}

void FaultSwitches::addDropPath(std::string path) {
    std::lock_guard lock(mutex_);
    settings_.dropPaths.push_back(std::move(path));
}

void FaultSwitches::addError500Path(std::string path) {
    std::lock_guard lock(mutex_);
    settings_.error500Paths.push_back(std::move(path));
}

void FaultSwitches::setRedirectHops(int hops) {
    std::lock_guard lock(mutex_);
    settings_.redirectHops = hops;
}

void FaultSwitches::reset() {
    std::lock_guard lock(mutex_);
    settings_ = FaultSettings{};
}

std::string FaultSwitches::stateJson() const {
    // snapshot() takes and releases the lock itself, so it must not be held here; the JSON is
    // built from the copy.
    FaultSettings state = snapshot();
    nlohmann::ordered_json json = {
        {"pagesDown", state.pagesDown},       {"delayMilliseconds", state.delayMilliseconds},
        {"dropPaths", state.dropPaths},       {"error500Paths", state.error500Paths},
        {"redirectHops", state.redirectHops},
    };
    // The replace handler puts U+FFFD in place of invalid UTF-8 in a stored path, where the
    // default handler would throw.
    return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace zelk::demoshop
