// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON reader on any bytes: a tree it gives is walked whole, keeps the depth limit, and what the writer
// makes of it reads back to the same text.
#include "fuzz/FuzzSupport.h"
#include "platform/JsonWriter.h"
#include "platform/simdjson/SimdJsonReader.h"

namespace {

using namespace zelk;

int depthOf(JsonView value) {
    int deepest = 0;
    for (JsonView element : value.elements()) {
        deepest = std::max(deepest, depthOf(element));
    }
    for (JsonView::Member member : value.members()) {
        deepest = std::max(deepest, depthOf(member.value));
    }
    return value.isArray() || value.isObject() ? deepest + 1 : deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const SimdJsonReader reader;
    const JsonParseResult result = reader.parse(fuzz::bytesOf(data, size));
    if (!result.value) {
        if (result.error.empty()) {
            fuzz::broken("a failed parse without an error text");
        }
        return 0;
    }
    if (!result.value->isArray() && !result.value->isObject()) {
        fuzz::broken("a scalar at the top");
    }
    if (depthOf(*result.value) > JsonReader::kMaximumDepth + 1) {
        fuzz::broken("a tree deeper than the limit");
    }
    const std::string written = JsonWriter::write(*result.value);
    const JsonParseResult again = reader.parse(written);
    if (!again.value) {
        fuzz::broken("the writer's text does not read back");
    }
    if (JsonWriter::write(*again.value) != written) {
        fuzz::broken("the writer's text reads back to another tree");
    }
    return 0;
}
