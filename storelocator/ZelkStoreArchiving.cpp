// SPDX-License-Identifier: GPL-3.0-or-later
// ZelkStore's keyed-archive form. It lives apart from the rest of the class so that the archive library
// (libplist) is linked only into what reads or writes archives (the tests and the fuzz target), not into
// the app, which never does.
#include "storelocator/KeyedArchive.h"
#include "storelocator/ZelkStore.h"

namespace zelk {

namespace {

// Encoding and decoding share these names. Changing one makes the texts or numbers in archives
// already written under the old name unreachable.
constexpr const char* kCoordLat = "coordLat";
constexpr const char* kCoordLong = "coordLong";
constexpr const char* kSubtitle = "subtitle";
constexpr const char* kTitle = "title";
constexpr const char* kAddress = "address";
constexpr const char* kTelephone = "telephone";
constexpr const char* kOpeningTimesDays = "openingTimesDays";
constexpr const char* kOpeningTimes = "openingTimes";
constexpr const char* kHolidayOpeningTimes = "holidayOpeningTimes";

std::optional<std::string> owned(std::optional<std::string_view> text) {
    return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
}

}  // namespace

// The texts are read through the accessors, so a pending formatter runs first and the archive gets
// the finished texts. An absent text is passed on as absent, not as an empty string. The entry is
// not archived, so a record read back has no countryCode.
void ZelkStore::encodeWithCoder(KeyedArchive& coder) const {
    coder.encodeDoubleForKey(coordinate_.latitude, kCoordLat);
    coder.encodeDoubleForKey(coordinate_.longitude, kCoordLong);
    coder.encodeObjectForKey(owned(subtitle()), kSubtitle);
    coder.encodeObjectForKey(owned(title()), kTitle);
    coder.encodeObjectForKey(owned(address()), kAddress);
    coder.encodeObjectForKey(owned(telephone()), kTelephone);
    coder.encodeObjectForKey(owned(openingTimesDays()), kOpeningTimesDays);
    coder.encodeObjectForKey(owned(openingTimes()), kOpeningTimes);
    coder.encodeObjectForKey(owned(holidayOpeningTimes()), kHolidayOpeningTimes);
}

std::shared_ptr<ZelkStore> ZelkStore::initWithCoder(const KeyedArchive& coder) {
    auto store = std::make_shared<ZelkStore>();
    store->setCoordinate(
        Coordinate{coder.decodeDoubleForKey(kCoordLat), coder.decodeDoubleForKey(kCoordLong)});
    // The order here only decides how the texts lie in the buffer; each span is found by its Text
    // value, not by its position in this list.
    const std::pair<Text, const char*> keys[] = {
        {Text::Subtitle, kSubtitle},
        {Text::Title, kTitle},
        {Text::Address, kAddress},
        {Text::Telephone, kTelephone},
        {Text::OpeningTimesDays, kOpeningTimesDays},
        {Text::OpeningTimes, kOpeningTimes},
        {Text::HolidayOpeningTimes, kHolidayOpeningTimes},
    };
    // Writing straight into the new record fills one buffer in a single pass, where setText would
    // rebuild all seven texts on each call. If the subtitle has 10 bytes and the title 4, the
    // title gets offset 10 and length 4.
    TextWriter writer(store->buffer_, store->spans_);
    for (const auto& [which, key] : keys) {
        // A key without a text leaves its span untouched, so that text stays absent.
        if (std::optional<std::string> text = coder.decodeObjectForKey(key)) {
            writer.start(which);
            writer.append(*text);
            writer.finish(which);
        }
    }
    // Asked once after all the reads, so it covers the two numbers as well as the texts; a partly
    // filled record is dropped, not returned.
    if (coder.decodingFailed()) {
        return nullptr;
    }
    return store;
}

}  // namespace zelk
