// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelk {

// A position on the Earth in degrees (WGS 84).
struct Coordinate {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const Coordinate&) const = default;
};

// Extent of a region in degrees: north to south and west to east.
struct CoordinateSpan {
    double latitudeDelta = 0;
    double longitudeDelta = 0;
    bool operator==(const CoordinateSpan&) const = default;
};

// What a map shows: a centre and the spans around it.
struct CoordinateRegion {
    Coordinate center;
    CoordinateSpan span;
    bool operator==(const CoordinateRegion&) const = default;
};

// Something a map view places by its coordinate; its title and subtitle fill the callout of its pin.
class MapAnnotation {
  public:
    virtual ~MapAnnotation() = default;
    virtual Coordinate coordinate() const = 0;
    // Views valid while the annotation lives and its texts stay unchanged.
    virtual std::optional<std::string_view> title() const = 0;
    virtual std::optional<std::string_view> subtitle() const = 0;
};

}  // namespace zelk
