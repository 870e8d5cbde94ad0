// SPDX-License-Identifier: GPL-3.0-or-later
// A keyed archive from any bytes: decoding never fails hard, and what it writes (binary and XML) reads back.
#include "fuzz/FuzzSupport.h"
#include "storelocator/KeyedArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelk;
    std::optional<KeyedArchive> archive = KeyedArchive::fromData(fuzz::bytesOf(data, size));
    if (!archive) {
        return 0;
    }
    for (const char* key : {"title", "subtitle", "latitude", "longitude", "telephone", ""}) {
        archive->containsValueForKey(key);
        archive->decodeDoubleForKey(key);
        archive->decodeObjectForKey(key);
    }
    for (KeyedArchive::Format format : {KeyedArchive::Format::Binary, KeyedArchive::Format::Xml}) {
        if (!KeyedArchive::fromData(archive->data(format))) {
            fuzz::broken("an archive written from a read one does not read back");
        }
    }
    return 0;
}
