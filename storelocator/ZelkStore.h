// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/JsonValue.h"
#include "platform/MapAnnotation.h"

namespace zelk {

class KeyedArchive;  // storelocator/KeyedArchive.h, in the library zelk_keyed_archive

// One store of the chain: where it stands, its display texts and its opening hours already formatted.
// Records are shared (std::shared_ptr) by the map screen's list, the map's annotations, the closest-store
// reference and an open detail screen, and compared by identity: two records with equal texts are two
// stores. A new record stands at (0, 0) with every text absent.
//
// A record read from a store directory keeps its entry (and so the entry's document). Texts the entry holds
// as they are shown are borrowed from it; the texts that need formatting wait until one of them is first
// read, and are then written all at once: a map of thousands of pins needs coordinates and names, and only
// the stores someone looks at need their address and hours formatted. Records belong to the main thread.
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

    class TextWriter;
    // Writes the pending texts of a record from its entry; context is what setPendingTexts was given.
    using Formatter = void (*)(JsonView entry, const void* context, TextWriter& writer);

    // User-provided, so that std::make_shared does not zero the whole record before its members are built.
    ZelkStore() {}

    Coordinate coordinate() const override { return coordinate_; }
    void setCoordinate(Coordinate coordinate) { coordinate_ = coordinate; }

    // A text of the record; the view is valid until a text is set again.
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

    // The country the entry gives its store ("storesLocation" -> "countryCode"), for records read from a
    // directory entry with address information; it decides the time the store keeps.
    std::optional<std::string> countryCode() const;

    // For records read from a directory entry: a text that lies in entry's document as it is shown, and
    // the formatter that writes the other texts the first time a text that is still absent is read.
    void setEntry(JsonValue entry) { entry_ = std::move(entry); }
    void borrowText(Text which, std::string_view text);
    void setPendingTexts(Formatter formatter, const void* context);

    // Writes the two numbers "coordLat" and "coordLong", then the seven texts under their property names.
    void encodeWithCoder(KeyedArchive& coder) const;
    // A record read from an archive written by encodeWithCoder (or by hand with the same keys and kinds);
    // nullptr when a key holds a value of another kind.
    static std::shared_ptr<ZelkStore> initWithCoder(const KeyedArchive& coder);

  private:
    struct Span {
        const char* borrowed = nullptr;  // else the text lies in buffer_ at offset
        std::uint32_t offset = 0;
        std::uint32_t length = kAbsent;
    };
    static constexpr std::uint32_t kAbsent = UINT32_MAX;
    static std::size_t slot(Text which) { return static_cast<std::size_t>(which); }
    void writePendingTexts() const;

    Coordinate coordinate_;
    std::optional<JsonValue> entry_;
    mutable Formatter formatter_ = nullptr;
    const void* formatterContext_ = nullptr;
    mutable std::string buffer_;
    mutable std::array<Span, kTextCount> spans_{};
};

// Writes a record's texts in place: each text's bytes between start and finish, through append or extend,
// or borrowed from the record's entry; share gives a text the bytes of one already written.
class ZelkStore::TextWriter {
  public:
    void reserve(std::size_t bytes) { buffer_.reserve(buffer_.size() + bytes); }
    void start(Text which);
    void append(std::string_view bytes) { buffer_.append(bytes); }
    char* extend(std::size_t bytes);  // room the caller fills
    void finish(Text which);
    void borrow(Text which, std::string_view text);
    void share(Text which, Text source) { spans_[slot(which)] = spans_[slot(source)]; }

  private:
    friend class ZelkStore;
    TextWriter(std::string& buffer, std::array<Span, kTextCount>& spans) : buffer_(buffer), spans_(spans) {}
    std::string& buffer_;
    std::array<Span, kTextCount>& spans_;
};

}  // namespace zelk
