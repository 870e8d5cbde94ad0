// SPDX-License-Identifier: GPL-3.0-or-later
// A response body as it arrives: the first byte chooses the encoding and how the rest is cut into chunks.
// A body that decodes is never longer than its limit.
#include "fuzz/FuzzSupport.h"
#include "platform/soup/ResponseBodyDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelk;
    if (size == 0) {
        return 0;
    }
    const std::uint8_t control = data[0];
    const auto encoding =
        control & 1 ? ResponseBodyDecoder::Encoding::gzip : ResponseBodyDecoder::Encoding::identity;
    const std::size_t limit = control & 2 ? 1 << 16 : 1 << 10;
    const std::size_t chunk = 1 + (control >> 2);
    ResponseBodyDecoder decoder(encoding, limit);
    bool ok = true;
    for (std::size_t at = 1; ok && at < size; at += chunk) {
        ok = decoder.append(reinterpret_cast<const char*>(data + at), std::min(chunk, size - at));
    }
    if (ok && decoder.finish()) {
        if (decoder.takeBody().size() > limit) {
            fuzz::broken("a body longer than its limit");
        }
    } else if (decoder.error().empty()) {
        fuzz::broken("a failed body without an error text");
    }
    return 0;
}
