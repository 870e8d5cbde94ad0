// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace zelk {

// Where log lines go. The default sink hands each line to GLib's structured log under the domain "Zelk"
// (standard error or the journal, as GLib's writer decides); tests install a capturing sink.
class LogSink {
  public:
    virtual ~LogSink() = default;
    // A line of zelkLog: always shown.
    virtual void write(std::string_view line) = 0;
    // A line of zelkDebug: only asked for when debugEnabled() says it would be shown. A capturing sink
    // ignores debug lines unless it wants them.
    virtual void writeDebug(std::string_view) {}
    virtual bool debugEnabled() const { return false; }
};

// The one function for every diagnostic line: a fixed English printf-style format, logged as a message.
// Text arguments are passed as C strings ("%s"); the system's "%@" placeholders are written "%s" here.
[[gnu::format(printf, 1, 2)]] void zelkLog(const char* format, ...);
// What the app does, for someone finding out why it shows what it shows: a debug line, shown with
// G_MESSAGES_DEBUG=Zelk (or all). Never a secret: URLs go through loggableUrl, cookies by count only.
// The arguments are not formatted when the line would not be shown.
[[gnu::format(printf, 1, 2)]] void zelkDebug(const char* format, ...);

// Installs a sink (nullptr restores the default); returns the previous one. Not owned.
LogSink* setLogSink(LogSink* sink);

// The sink used when none is installed: GLib's structured log, domain kLogDomain.
class GLibLogSink : public LogSink {
  public:
    static constexpr const char* kLogDomain = "Zelk";
    void write(std::string_view line) override;
    void writeDebug(std::string_view line) override;
    bool debugEnabled() const override;
};

}  // namespace zelk
