#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/MapAnnotation.h"
#include "storelocator/KeyedArchive.h"

namespace zelk {

// One store of the chain: where it stands, its display texts and its opening hours already formatted.
// Records are shared (std::shared_ptr) by the map screen's list, the map's annotations, the closest-store
// reference and an open detail screen, and compared by identity: two records with equal texts are two
// stores. A new record stands at (0, 0) with every text absent.
//
// The seven texts share one buffer, so a record is two allocations however many texts it has: a
// directory of thousands of stores is read in one go.
class ZelkStore final : public MapAnnotation {
  public:
    enum class Text : std::uint8_t {
        Subtitle,
        Title,
        Address,
        Telephone,
        OpeningTimes,
        OpeningTimesDays,
        HolidayOpeningTimes,
    };
    static constexpr std::size_t kTextCount = 7;

    // User-provided, so that std::make_shared does not zero the whole record before its members are built.
    ZelkStore() {}

    Coordinate coordinate() const override { return coordinate_; }
    void setCoordinate(Coordinate coordinate) { coordinate_ = coordinate; }

    // A text of the record; the view is valid until that text or another is set again.
    std::optional<std::string_view> text(Text which) const;
    void setText(Text which, std::optional<std::string_view> text);

    // The address, lines separated by "\n"; second line of the pin's callout.
    std::optional<std::string_view> subtitle() const override { return text(Text::Subtitle); }
    void setSubtitle(std::optional<std::string_view> subtitle) { setText(Text::Subtitle, subtitle); }

    // The store's name; first line of the callout and the detail screen's heading.
    std::optional<std::string_view> title() const override { return text(Text::Title); }
    void setTitle(std::optional<std::string_view> title) { setText(Text::Title, title); }

    std::optional<std::string_view> address() const { return text(Text::Address); }
    void setAddress(std::optional<std::string_view> address) { setText(Text::Address, address); }

    std::optional<std::string_view> telephone() const { return text(Text::Telephone); }
    void setTelephone(std::optional<std::string_view> telephone) { setText(Text::Telephone, telephone); }

    // The hours column; line i belongs to line i of openingTimesDays.
    std::optional<std::string_view> openingTimes() const { return text(Text::OpeningTimes); }
    void setOpeningTimes(std::optional<std::string_view> times) { setText(Text::OpeningTimes, times); }

    std::optional<std::string_view> openingTimesDays() const { return text(Text::OpeningTimesDays); }
    void setOpeningTimesDays(std::optional<std::string_view> days) { setText(Text::OpeningTimesDays, days); }

    // One entry per line.
    std::optional<std::string_view> holidayOpeningTimes() const { return text(Text::HolidayOpeningTimes); }
    void setHolidayOpeningTimes(std::optional<std::string_view> times) {
        setText(Text::HolidayOpeningTimes, times);
    }

    // Writing the texts of a new record in place, without a copy per text: reserveTexts once with the
    // total size, then for each text startText, its bytes through appendToText or extendText, and
    // finishText. shareText gives a text the same bytes as one already written.
    void reserveTexts(std::size_t bytes) { buffer_.reserve(bytes); }
    void startText(Text which) { spans_[slot(which)].offset = buffer_.size(); }
    void appendToText(std::string_view bytes) { buffer_.append(bytes); }
    char* extendText(std::size_t bytes) { return buffer_.extend(bytes); }  // room the caller fills
    void finishText(Text which) {
        Span& span = spans_[slot(which)];
        span.length = buffer_.size() - span.offset;
    }
    void shareText(Text which, Text source) { spans_[slot(which)] = spans_[slot(source)]; }

    // Writes the two numbers "coordLat" and "coordLong", then the seven texts under their property names.
    void encodeWithCoder(KeyedArchive& coder) const;
    // A record read from an archive written by encodeWithCoder (or by hand with the same keys and kinds);
    // nullptr when a key holds a value of another kind.
    static std::shared_ptr<ZelkStore> initWithCoder(const KeyedArchive& coder);

  private:
    // The texts' bytes: inside the record while they fit, which a store's texts usually do.
    class Buffer {
      public:
        Buffer() {}
        const char* data() const { return heap_ ? heap_.get() : inline_; }
        std::uint32_t size() const { return size_; }
        void reserve(std::size_t bytes);
        void append(std::string_view bytes) { std::memcpy(extend(bytes.size()), bytes.data(), bytes.size()); }
        char* extend(std::size_t bytes);

      private:
        static constexpr std::uint32_t kInlineBytes = 192;
        char* data() { return heap_ ? heap_.get() : inline_; }
        char inline_[kInlineBytes];
        std::unique_ptr<char[]> heap_;
        std::uint32_t size_ = 0;
        std::uint32_t capacity_ = kInlineBytes;
    };
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t length = kAbsent;
    };
    static constexpr std::uint32_t kAbsent = UINT32_MAX;
    static std::size_t slot(Text which) { return static_cast<std::size_t>(which); }

    Coordinate coordinate_;
    Buffer buffer_;
    std::array<Span, kTextCount> spans_{};
};

}  // namespace zelk
