#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/MapAnnotation.h"
#include "storelocator/KeyedArchive.h"

namespace zelk {

// One store of the chain: where it stands, its display texts and its opening hours already formatted.
// Records are shared (std::shared_ptr) by the map screen's list, the map's annotations, the closest-store
// reference and an open detail screen, and compared by identity: two records with equal texts are two
// stores. A new record stands at (0, 0) with every text absent.
class ZelkStore final : public MapAnnotation {
  public:
    // User-provided, so that std::make_shared does not zero the whole record before its members are built.
    ZelkStore() {}

    Coordinate coordinate() const override { return coordinate_; }
    void setCoordinate(Coordinate coordinate) { coordinate_ = coordinate; }

    // The address, lines separated by "\n"; second line of the pin's callout.
    const std::optional<std::string>& subtitle() const override { return subtitle_; }
    void setSubtitle(std::optional<std::string> subtitle) { subtitle_ = std::move(subtitle); }

    // The store's name; first line of the callout and the detail screen's heading.
    const std::optional<std::string>& title() const override { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }

    const std::optional<std::string>& address() const { return address_; }
    void setAddress(std::optional<std::string> address) { address_ = std::move(address); }

    const std::optional<std::string>& telephone() const { return telephone_; }
    void setTelephone(std::optional<std::string> telephone) { telephone_ = std::move(telephone); }

    // The hours column; line i belongs to line i of openingTimesDays.
    const std::optional<std::string>& openingTimes() const { return openingTimes_; }
    void setOpeningTimes(std::optional<std::string> openingTimes) { openingTimes_ = std::move(openingTimes); }

    const std::optional<std::string>& openingTimesDays() const { return openingTimesDays_; }
    void setOpeningTimesDays(std::optional<std::string> days) { openingTimesDays_ = std::move(days); }

    // One entry per line.
    const std::optional<std::string>& holidayOpeningTimes() const { return holidayOpeningTimes_; }
    void setHolidayOpeningTimes(std::optional<std::string> times) { holidayOpeningTimes_ = std::move(times); }

    // Writes the two numbers "coordLat" and "coordLong", then the seven texts under their property names.
    void encodeWithCoder(KeyedArchive& coder) const;
    // A record read from an archive written by encodeWithCoder (or by hand with the same keys and kinds);
    // nullptr when a key holds a value of another kind.
    static std::shared_ptr<ZelkStore> initWithCoder(const KeyedArchive& coder);

  private:
    Coordinate coordinate_;
    std::optional<std::string> subtitle_;
    std::optional<std::string> title_;
    std::optional<std::string> address_;
    std::optional<std::string> telephone_;
    std::optional<std::string> openingTimes_;
    std::optional<std::string> openingTimesDays_;
    std::optional<std::string> holidayOpeningTimes_;
};

}  // namespace zelk
