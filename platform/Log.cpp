// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Log.h"

#include <glib.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace zelk {

namespace {

GLibLogSink defaultSink;
LogSink* currentSink = nullptr;

LogSink& sink() {
    return currentSink ? *currentSink : static_cast<LogSink&>(defaultSink);
}

std::string formatted(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) {
        return {};
    }
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

void logStructured(GLogLevelFlags level, std::string_view line) {
    // GLib's text writer reads MESSAGE up to its terminating zero, whatever length the field gives.
    const std::string message(line);
    // The journal's priorities for a message (notice) and a debug line.
    const GLogField fields[] = {
        {"GLIB_DOMAIN", GLibLogSink::kLogDomain, -1},
        {"PRIORITY", level == G_LOG_LEVEL_DEBUG ? "7" : "5", -1},
        {"MESSAGE", message.c_str(), -1},
    };
    g_log_structured_array(level, fields, G_N_ELEMENTS(fields));
}

}  // namespace

void zelkLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string line = formatted(format, args);
    va_end(args);
    sink().write(line);
}

void zelkDebug(const char* format, ...) {
    LogSink& target = sink();
    if (!target.debugEnabled()) {
        return;
    }
    va_list args;
    va_start(args, format);
    const std::string line = formatted(format, args);
    va_end(args);
    target.writeDebug(line);
}

LogSink* setLogSink(LogSink* sink) {
    LogSink* previous = currentSink;
    currentSink = sink;
    return previous;
}

void GLibLogSink::write(std::string_view line) {
    logStructured(G_LOG_LEVEL_MESSAGE, line);
}

void GLibLogSink::writeDebug(std::string_view line) {
    logStructured(G_LOG_LEVEL_DEBUG, line);
}

bool GLibLogSink::debugEnabled() const {
    // GLib's own test of G_MESSAGES_DEBUG, so that the line is made only when it would be shown.
    return !g_log_writer_default_would_drop(G_LOG_LEVEL_DEBUG, kLogDomain);
}

}  // namespace zelk
