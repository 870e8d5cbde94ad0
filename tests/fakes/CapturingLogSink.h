// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "platform/Log.h"

namespace zelk::testing {

// Installs itself as the log sink for its lifetime and keeps every line.
class CapturingLogSink : public LogSink {
  public:
    CapturingLogSink() : previous_(setLogSink(this)) {}
    ~CapturingLogSink() override { setLogSink(previous_); }
    CapturingLogSink(const CapturingLogSink&) = delete;
    CapturingLogSink& operator=(const CapturingLogSink&) = delete;

    void write(std::string_view line) override { lines.emplace_back(line); }
    void writeDebug(std::string_view line) override { debugLines.emplace_back(line); }
    bool debugEnabled() const override { return debug; }

    std::vector<std::string> lines;
    bool debug = false;  // debug lines are kept apart, and only when asked for
    std::vector<std::string> debugLines;

  private:
    LogSink* previous_;
};

}  // namespace zelk::testing
