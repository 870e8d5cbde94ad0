// SPDX-License-Identifier: GPL-3.0-or-later
#include "demoshop/GzipEncoding.h"

#include <zlib.h>

#include <cctype>
#include <optional>

namespace zelk::demoshop {

namespace {

// Decides from an Accept-Encoding value whether a gzip answer is welcome, and packs data into the
// gzip format. accepted() splits the value at commas, trims and lowercases each coding name and
// has refused() look for a zero quality value in the parameters. compress() is independent of it
// and packs the whole input in one zlib call.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

// A coding's quality value is zero only when written as 0, 0., 0.0, 0.00 or 0.000.
bool refused(std::string_view parameters) {
    std::size_t start = 0;
    while (start < parameters.size()) {
        std::size_t end = parameters.find(';', start);
        if (end == std::string_view::npos) {
            end = parameters.size();
        }
        std::string_view parameter = trim(parameters.substr(start, end - start));
        if (parameter.size() >= 2 && (parameter[0] == 'q' || parameter[0] == 'Q') && parameter[1] == '=') {
            std::string_view value = trim(parameter.substr(2));
            // The first q parameter decides. "0.000" holds nothing but zeros and dots and refuses
            // the coding; "0.5" and an empty value don't.
            return !value.empty() && value.find_first_not_of("0.") == std::string_view::npos;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

bool GzipEncoding::accepted(std::string_view acceptEncoding) {
    // The two are kept apart because a gzip entry outranks "*" wherever it stands: "gzip;q=0, *"
    // gives false and "*;q=0, gzip" gives true. When one is repeated, its last entry counts.
    std::optional<bool> gzip;
    std::optional<bool> any;
    std::size_t start = 0;
    while (start <= acceptEncoding.size()) {
        std::size_t end = acceptEncoding.find(',', start);
        if (end == std::string_view::npos) {
            end = acceptEncoding.size();
        }
        std::string_view item = acceptEncoding.substr(start, end - start);
        std::size_t semicolon = item.find(';');
        // Without a semicolon the length is npos, and substr() takes the whole item.
        std::string coding = lower(trim(item.substr(0, semicolon)));
        bool ok = semicolon == std::string_view::npos || !refused(item.substr(semicolon + 1));
        if (coding == "gzip" || coding == "x-gzip") {
            gzip = ok;
        } else if (coding == "*") {
            any = ok;
        }
        start = end + 1;
    }
    if (gzip) {
        return *gzip;
    }
    return any.value_or(false);
}

std::string GzipEncoding::compress(std::string_view data) {
    z_stream stream{};
    // 16 added to the window bits asks zlib for a gzip wrapper instead of a zlib one.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return std::string();
    }
    // deflateBound() gives room for the worst case, so a single Z_FINISH call can complete the
    // stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    // Empty input still gives a gzip header and trailer, so an empty string can only mean failure.
    return result == Z_STREAM_END ? out : std::string();
}

}  // namespace zelk::demoshop
