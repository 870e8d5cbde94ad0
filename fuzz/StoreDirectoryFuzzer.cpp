// SPDX-License-Identifier: GPL-3.0-or-later
// A store directory into records, with the day names of a locale chosen by the first byte, and every text
// of every record read (the texts a record formats on first use). Days and hours come as a pair.
#include "fuzz/FuzzSupport.h"
#include "platform/simdjson/SimdJsonReader.h"
#include "storelocator/StoreDirectory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelk;
    static const SimdJsonReader reader;
    if (size == 0) {
        return 0;
    }
    static const std::optional<std::string> kLocales[] = {"sv-SE", "fi-FI", "nb-NO",
                                                          "en-GB", "de-DE", std::nullopt};
    const std::optional<std::string>& locale = kLocales[data[0] % std::size(kLocales)];
    const std::optional<JsonValue> document = reader.parse(fuzz::bytesOf(data + 1, size - 1)).value;
    for (const JsonValue& entry : StoreDirectory::storeEntries(document)) {
        const std::shared_ptr<ZelkStore> store = StoreDirectory::storeFromEntry(entry, locale);
        if (!store) {
            continue;
        }
        if (store->openingTimesDays().has_value() != store->openingTimes().has_value()) {
            fuzz::broken("opening days without hours, or hours without days");
        }
        for (std::size_t text = 0; text < ZelkStore::kTextCount; ++text) {
            (void)store->text(ZelkStore::Text(text));
        }
    }
    return 0;
}
