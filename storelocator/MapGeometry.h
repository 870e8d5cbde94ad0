// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <span>

#include "platform/MapAnnotation.h"

namespace zelk {

// A point of the flat Web Mercator world map: x grows eastwards from longitude -180, y southwards from
// the northern edge; the world is kWorldSize points wide and high.
struct MapPoint {
    double x = 0;
    double y = 0;
    bool operator==(const MapPoint&) const = default;
};

struct MapRect {
    MapPoint origin;  // north-west corner
    double width = 0;
    double height = 0;
    bool operator==(const MapRect&) const = default;
};

// The geometry of the map screen's zoom and closest-store rules, as pure functions.
class MapGeometry {
  public:
    static constexpr double kWorldSize = 268435456.0;  // 2^28
    // Latitudes beyond this have no place on the square world map.
    static constexpr double kMaximumLatitude = 85.05112877980659;

    static constexpr double kSpanFactor = 1.25;
    static constexpr double kLargestSpan = 360.0;
    static constexpr double kSmallestSpan = 0.028;

    // A latitude within [-90, 90] and a longitude within [-180, 180], both finite: a place on the Earth. A
    // directory entry elsewhere keeps its record but has no place on the map and no distance.
    static bool isOnEarth(Coordinate coordinate);

    // Latitudes outside the map are clamped to its edge.
    static MapPoint mapPointForCoordinate(Coordinate coordinate);
    static Coordinate coordinateForMapPoint(MapPoint point);
    // The smallest rectangle holding every point; absent for no points.
    static std::optional<MapRect> boundingMapRect(std::span<const MapPoint> points);
    // The centre of the rectangle and its latitude and longitude spans in degrees.
    static CoordinateRegion coordinateRegionForMapRect(const MapRect& rect);

    // The region that shows every coordinate: the bounding rectangle of their map points, as a region,
    // both spans times 1.25, then at most 360 and at least 0.028 degrees, and 0.028 in both directions
    // for a single coordinate; the centre stays. Absent for no coordinates.
    static std::optional<CoordinateRegion> regionToFitCoordinates(std::span<const Coordinate> coordinates);

    // The great-circle distance in metres on the mean Earth sphere.
    static double distanceInMetres(Coordinate from, Coordinate to);
};

}  // namespace zelk
