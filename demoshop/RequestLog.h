// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelk::demoshop {

// One line per request: the time it arrived (UTC, to the millisecond), method, target, then the
// User-Agent, Cookie and Accept-Encoding headers as they arrived on the wire:
//   14:05:09.318 GET /appsettings.json user-agent="Zelk App, ..." cookie=- accept-encoding="gzip"
// A header that is missing is written "-"; a header sent twice is written twice. Inside the quotes
// every byte outside 0x20..0x7E, and the characters " and \, are written \xHH (two upper-case hex
// digits), so each line stays one line and the header bytes can be compared exactly. The method and
// the target use the same escaping and also escape the space. A request that could not be parsed is
// logged with the method "-" and its first line as the target.
class RequestLog {
  public:
    using Headers = std::vector<std::pair<std::string, std::string>>;  // names as sent, in order

    RequestLog() = default;
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // "-" is standard output; an empty path logs nothing. False when the file cannot be opened.
    bool open(const std::string& path);
    bool enabled() const { return file_ != nullptr; }

    void write(std::string_view method, std::string_view target, const Headers& headers);

    // The line without its time.
    static std::string formatLine(std::string_view method, std::string_view target, const Headers& headers);
    static std::string timestamp();  // HH:MM:SS.mmm, UTC
    static std::string escape(std::string_view bytes, bool escapeSpace);

  private:
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;
};

}  // namespace zelk::demoshop
