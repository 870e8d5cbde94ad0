// SPDX-License-Identifier: GPL-3.0-or-later
#include "demoshop/DemoTiles.h"

#include <zlib.h>

#include <charconv>
#include <cstdint>
#include <optional>

namespace zelk::demoshop {

namespace {

// Builds two PNG images in memory when a DemoTiles is constructed and answers tile requests with a
// pointer to one of them. png() paints raw RGB rows, compresses them with zlib and wraps the
// result in PNG chunks; tile() checks the three path parts and picks an image by the parity of x +
// y. The pointers refer to members, so they last only as long as the DemoTiles object.
constexpr int kSize = 256;
constexpr int kFrame = 2;

void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

// The length field counts the data alone, but the CRC covers the type and the data, so the two are
// joined before crc32() runs.
void appendChunk(std::string& out, const char* type, const std::string& data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::string typed = std::string(type, 4) + data;
    out += typed;
    appendBigEndian(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                          static_cast<uInt>(typed.size()))));
}

std::optional<long> number(std::string_view text) {
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use, so end must reach the end of the text:
    // "12a" and an empty text are refused.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

DemoTiles::DemoTiles() : even_(png(kEvenColour)), odd_(png(kOddColour)) {}

std::string DemoTiles::png(unsigned fill) {
    // Halves the three channels at once; the mask clears the bit each channel receives from the
    // one above. 0xc3d8ea shifts to 0x61ec75 and is masked to 0x616c75.
    const unsigned frame = (fill >> 1) & 0x7f7f7f;
    std::string raw;
    raw.reserve(static_cast<std::size_t>(kSize) * (kSize * 3 + 1));
    for (int row = 0; row < kSize; ++row) {
        raw.push_back('\0');  // no filter
        for (int column = 0; column < kSize; ++column) {
            const bool edge =
                row < kFrame || column < kFrame || row >= kSize - kFrame || column >= kSize - kFrame;
            const unsigned colour = edge ? frame : fill;
            raw.push_back(static_cast<char>((colour >> 16) & 0xff));
            raw.push_back(static_cast<char>((colour >> 8) & 0xff));
            raw.push_back(static_cast<char>(colour & 0xff));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
    // compress2 has set packedSize to the real length; appendChunk() takes the chunk length from
    // size(), so the spare bytes must go.
    packed.resize(packedSize);

    std::string header;
    appendBigEndian(header, kSize);
    appendBigEndian(header, kSize);
    header += std::string{'\x08', '\x02', '\0', '\0', '\0'};  // 8 bits per channel, RGB, no interlace

    std::string out("\x89PNG\r\n\x1a\n", 8);
    appendChunk(out, "IHDR", header);
    appendChunk(out, "IDAT", packed);
    appendChunk(out, "IEND", std::string());
    return out;
}

const std::string* DemoTiles::tile(std::string_view zoom, std::string_view x, std::string_view y) const {
    constexpr std::string_view kSuffix = ".png";
    if (y.size() <= kSuffix.size() || y.substr(y.size() - kSuffix.size()) != kSuffix) {
        return nullptr;
    }
    auto z = number(zoom);
    auto column = number(x);
    auto row = number(y.substr(0, y.size() - kSuffix.size()));
    if (!z || !column || !row || *z < 0 || *z > kLargestZoom) {
        return nullptr;
    }
    // A zoom level has 2^z tiles per side: at zoom 2, x and y run from 0 to 3. The zoom check
    // above keeps the shift in range.
    const long count = 1L << *z;
    if (*column < 0 || *column >= count || *row < 0 || *row >= count) {
        return nullptr;
    }
    return (*column + *row) % 2 == 0 ? &even_ : &odd_;
}

}  // namespace zelk::demoshop
