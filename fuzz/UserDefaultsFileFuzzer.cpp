// SPDX-License-Identifier: GPL-3.0-or-later
// The user-defaults file as the launch finds it: any bytes read without harm, and every stored value
// written back as JSON.
#include "fuzz/FuzzSupport.h"
#include "platform/JsonWriter.h"
#include "platform/glib/FileUserDefaults.h"
#include "platform/simdjson/SimdJsonReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelk;
    static const SimdJsonReader reader;
    static const fuzz::DiscardedLog quiet;
    const std::string path = fuzz::writeInputFile("user-defaults.json", fuzz::bytesOf(data, size));
    FileUserDefaults defaults(path, reader);
    for (const char* key : {"sv-SE", "en-GB", "UserAgent", ""}) {
        if (std::optional<JsonValue> value = defaults.objectForKey(key)) {
            JsonWriter::write(*value);
        }
    }
    return 0;
}
