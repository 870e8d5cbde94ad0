// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Log.h"

namespace zelk::fuzz {

inline std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

// A finding that is no crash: a property the code promises that the input broke.
[[noreturn]] inline void broken(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

// Log lines are written for servers' mistakes; on every input they would only slow the run down.
class DiscardedLog : public LogSink {
  public:
    DiscardedLog() { setLogSink(this); }
    void write(std::string_view) override {}
};

// The first line of the input and the rest: a text argument and a document.
inline std::pair<std::string_view, std::string_view> splitFirstLine(std::string_view bytes) {
    const std::size_t newline = bytes.find('\n');
    if (newline == std::string_view::npos) {
        return {std::string_view(), bytes};
    }
    return {bytes.substr(0, newline), bytes.substr(newline + 1)};
}

// A file of this process for the targets that read files: the input written to it, replaced each time.
inline std::string writeInputFile(const char* name, std::string_view bytes) {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string path = std::string(tmp ? tmp : "/tmp") + "/zelk-fuzz-" + std::to_string(getpid());
        mkdir(path.c_str(), 0700);
        return path;
    }();
    const std::string path = folder + "/" + name;
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

}  // namespace zelk::fuzz
