// SPDX-License-Identifier: GPL-3.0-or-later
#include "demoshop/RequestLog.h"

#include <strings.h>
#include <sys/time.h>

#include <cstdio>
#include <ctime>

namespace zelk::demoshop {

// Writes one line per request to a file or to standard output. open() chooses the target and must
// come before the first write(); while file_ is null, write() does nothing. The line is built
// before the mutex is taken, so threads wait for each other only during the output and their lines
// don't mix. The destructor closes a file that open() opened but leaves standard output open.
RequestLog::~RequestLog() {
    if (file_ && ownsFile_) {
        std::fclose(file_);
    }
}

bool RequestLog::open(const std::string& path) {
    if (path.empty()) {
        return true;
    }
    if (path == "-") {
        file_ = stdout;
        return true;
    }
    // Append mode keeps the lines of earlier runs.
    file_ = std::fopen(path.c_str(), "a");
    ownsFile_ = file_ != nullptr;
    return file_ != nullptr;
}

void RequestLog::write(std::string_view method, std::string_view target, const Headers& headers) {
    if (!file_) {
        return;
    }
    std::string line = timestamp() + " " + formatLine(method, target, headers);
    line.push_back('\n');
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), file_);
    // Tests read the log while the server runs.
    std::fflush(file_);
}

std::string RequestLog::timestamp() {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    std::tm utc{};
    ::gmtime_r(&now.tv_sec, &utc);
    char text[16];
    // The time is UTC. The division cuts instead of rounding, so 999999 microseconds give 999 and
    // the field stays at three digits.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(now.tv_usec / 1000));
    return text;
}

std::string RequestLog::formatLine(std::string_view method, std::string_view target, const Headers& headers) {
    std::string line = escape(method, true);
    line.push_back(' ');
    line += escape(target, true);
    for (const char* name : {"user-agent", "cookie", "accept-encoding"}) {
        bool found = false;
        for (const auto& [headerName, value] : headers) {
            // Header names are compared without regard to case, and a repeated header is written
            // once per occurrence. A missing one shows as cookie=- and an empty one as cookie="".
            if (strcasecmp(headerName.c_str(), name) == 0) {
                line += std::string(" ") + name + "=\"" + escape(value, false) + "\"";
                found = true;
            }
        }
        if (!found) {
            line += std::string(" ") + name + "=-";
        }
    }
    return line;
}

std::string RequestLog::escape(std::string_view bytes, bool escapeSpace) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char byte : bytes) {
        // A line feed becomes \x0A, so one request stays on one line, and a quote becomes \x22, so
        // it can't end a quoted value. The method and target also have spaces escaped, which keeps
        // each a single word.
        bool plain =
            byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\' && !(escapeSpace && byte == ' ');
        if (plain) {
            out.push_back(static_cast<char>(byte));
        } else {
            out += "\\x";
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0x0F]);
        }
    }
    return out;
}

}  // namespace zelk::demoshop
