// SPDX-License-Identifier: GPL-3.0-or-later
// A settings body as the launch reads it: the reason it is unusable, or the locale settings of every
// member, which must hold only the keys' own types and be written as the store writes them.
#include "fuzz/FuzzSupport.h"
#include "platform/JsonWriter.h"
#include "platform/simdjson/SimdJsonReader.h"
#include "settings/SettingsDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelk;
    static const SimdJsonReader reader;
    const JsonParseResult document = reader.parse(fuzz::bytesOf(data, size));
    const std::optional<std::string> reason = SettingsDocument::unusableReason(document);
    if (reason) {
        return 0;
    }
    bool stored = false;
    for (JsonValue::Member member : document.value->members()) {
        const std::optional<JsonValue> settings =
            SettingsDocument::localeSettingsFromLocaleObject(member.value);
        if (settings.has_value() != member.value.isObject()) {
            fuzz::broken("locale settings for a value that is no object, or none for an object");
        }
        if (!settings) {
            continue;
        }
        stored = true;
        for (JsonValue::Member entry : settings->members()) {
            if (entry.value.isNull() || entry.value.isBool() || entry.value.isNumber()) {
                fuzz::broken("a stored key holds no text, menu entry or list");
            }
        }
        JsonWriter::write(*settings);
    }
    if (!stored) {
        fuzz::broken("a usable document stored no locale");
    }
    return 0;
}
