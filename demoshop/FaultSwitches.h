// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::demoshop {

// The faults the shop can be told to show, from the command line and from the control endpoint.
struct FaultSettings {
    int delayMilliseconds = 0;               // every answer but the control endpoint's waits this long
    std::vector<std::string> dropPaths;      // close the connection without an answer
    std::vector<std::string> error500Paths;  // answer with an HTML 500 page
    int redirectHops = 0;                    // every request first runs through this many redirects
    bool pagesDown = false;                  // close the connection of every page request

    // A path pattern is an exact path, or a prefix when it ends in "*" ("*" alone is every path).
    static bool matches(const std::vector<std::string>& patterns, std::string_view path);
};

// The current faults, shared by the server's threads.
class FaultSwitches {
  public:
    explicit FaultSwitches(FaultSettings initial = {}) : settings_(std::move(initial)) {}

    FaultSettings snapshot() const;
    void setPagesDown(bool down);
    void setDelay(int milliseconds);
    void addDropPath(std::string path);
    void addError500Path(std::string path);
    void setRedirectHops(int hops);
    void reset();  // no faults at all, whatever the command line said

    std::string stateJson() const;

  private:
    mutable std::mutex mutex_;
    FaultSettings settings_;
};

}  // namespace zelk::demoshop
