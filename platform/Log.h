// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace zelk {

// Where log lines go. The default sink writes each line to standard error with a timestamp and the
// process prefix; tests install a capturing sink.
class LogSink {
  public:
    virtual ~LogSink() = default;
    virtual void write(std::string_view line) = 0;
};

// The one function for every diagnostic line: a fixed English printf-style format, no levels.
// Text arguments are passed as C strings ("%s"); the system's "%@" placeholders are written "%s" here.
[[gnu::format(printf, 1, 2)]] void zelkLog(const char* format, ...);

// Installs a sink (nullptr restores the default); returns the previous one. Not owned.
LogSink* setLogSink(LogSink* sink);

// The sink used when none is installed.
class StderrLogSink : public LogSink {
  public:
    void write(std::string_view line) override;
};

}  // namespace zelk
