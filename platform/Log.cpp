// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Log.h"

#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <vector>

namespace zelk {

namespace {

StderrLogSink defaultSink;
LogSink* currentSink = nullptr;

}  // namespace

void zelkLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        line.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(args);
    (currentSink ? *currentSink : static_cast<LogSink&>(defaultSink)).write(line);
}

LogSink* setLogSink(LogSink* sink) {
    LogSink* previous = currentSink;
    currentSink = sink;
    return previous;
}

void StderrLogSink::write(std::string_view line) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(stderr, "%s.%03d zelk[%d] %.*s\n", stamp, static_cast<int>(millis),
                 static_cast<int>(getpid()), static_cast<int>(line.size()), line.data());
}

}  // namespace zelk
