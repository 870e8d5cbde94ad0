#include "storelocator/ZelkStore.h"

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

std::size_t slot(ZelkStore::Text which) {
    return static_cast<std::size_t>(which);
}

}  // namespace

std::optional<std::string_view> ZelkStore::text(Text which) const {
    const Span& span = spans_[slot(which)];
    if (span.length == kAbsent) {
        return std::nullopt;
    }
    return std::string_view(buffer_).substr(span.offset, span.length);
}

void ZelkStore::setText(Text which, std::optional<std::string_view> text) {
    // Rare next to reading a directory: the buffer is written anew, every text after another.
    std::string buffer;
    std::array<Span, kTextCount> spans{};
    for (std::size_t i = 0; i < kTextCount; ++i) {
        const std::optional<std::string_view> current = i == slot(which) ? text : this->text(Text(i));
        if (current) {
            spans[i] =
                Span{static_cast<std::uint32_t>(buffer.size()), static_cast<std::uint32_t>(current->size())};
            buffer.append(*current);
        }
    }
    buffer_ = std::move(buffer);
    spans_ = spans;
}

std::string& ZelkStore::startText(Text which) {
    spans_[slot(which)].offset = static_cast<std::uint32_t>(buffer_.size());
    return buffer_;
}

void ZelkStore::finishText(Text which) {
    Span& span = spans_[slot(which)];
    span.length = static_cast<std::uint32_t>(buffer_.size() - span.offset);
}

void ZelkStore::shareText(Text which, Text source) {
    spans_[slot(which)] = spans_[slot(source)];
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
            store->startText(which).append(*text);
            store->finishText(which);
        }
    }
    if (coder.decodingFailed()) {
        return nullptr;
    }
    return store;
}

}  // namespace zelk
