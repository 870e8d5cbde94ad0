#include "storelocator/ZelkStore.h"

#include <algorithm>

namespace zelk {

namespace {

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

void ZelkStore::Buffer::reserve(std::size_t bytes) {
    if (bytes <= capacity_) {
        return;
    }
    auto grown = std::make_unique_for_overwrite<char[]>(bytes);
    std::memcpy(grown.get(), data(), size_);
    heap_ = std::move(grown);
    capacity_ = static_cast<std::uint32_t>(bytes);
}

char* ZelkStore::Buffer::extend(std::size_t bytes) {
    if (size_ + bytes > capacity_) {
        reserve(std::max<std::size_t>(size_ + bytes, 2 * static_cast<std::size_t>(capacity_)));
    }
    char* room = data() + size_;
    size_ += static_cast<std::uint32_t>(bytes);
    return room;
}

std::optional<std::string_view> ZelkStore::text(Text which) const {
    const Span& span = spans_[slot(which)];
    if (span.length == kAbsent) {
        return std::nullopt;
    }
    return std::string_view(buffer_.data() + span.offset, span.length);
}

void ZelkStore::setText(Text which, std::optional<std::string_view> text) {
    // Rare next to reading a directory: the texts are written anew, one after another.
    std::array<std::optional<std::string>, kTextCount> texts;
    for (std::size_t i = 0; i < kTextCount; ++i) {
        const std::optional<std::string_view> current = i == slot(which) ? text : this->text(Text(i));
        if (current) {
            texts[i].emplace(*current);
        }
    }
    buffer_ = Buffer();
    spans_ = {};
    for (std::size_t i = 0; i < kTextCount; ++i) {
        if (texts[i]) {
            startText(Text(i));
            appendToText(*texts[i]);
            finishText(Text(i));
        }
    }
}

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
    const std::pair<Text, const char*> texts[] = {
        {Text::Subtitle, kSubtitle},
        {Text::Title, kTitle},
        {Text::Address, kAddress},
        {Text::Telephone, kTelephone},
        {Text::OpeningTimesDays, kOpeningTimesDays},
        {Text::OpeningTimes, kOpeningTimes},
        {Text::HolidayOpeningTimes, kHolidayOpeningTimes},
    };
    for (const auto& [which, key] : texts) {
        if (std::optional<std::string> text = coder.decodeObjectForKey(key)) {
            store->startText(which);
            store->appendToText(*text);
            store->finishText(which);
        }
    }
    if (coder.decodingFailed()) {
        return nullptr;
    }
    return store;
}

}  // namespace zelk
