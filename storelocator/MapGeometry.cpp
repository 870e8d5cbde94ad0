// SPDX-License-Identifier: GPL-3.0-or-later
#include "storelocator/MapGeometry.h"

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace zelk {

namespace {

constexpr double kDegrees = 180.0 / std::numbers::pi;
// IUGG mean radius of the Earth.
constexpr double kMeanEarthRadius = 6371008.8;

}  // namespace

bool MapGeometry::isOnEarth(Coordinate coordinate) {
    // Written so that NaN fails every comparison.
    return coordinate.latitude >= -90.0 && coordinate.latitude <= 90.0 && coordinate.longitude >= -180.0 &&
           coordinate.longitude <= 180.0;
}

MapPoint MapGeometry::mapPointForCoordinate(Coordinate coordinate) {
    const double latitude = std::clamp(coordinate.latitude, -kMaximumLatitude, kMaximumLatitude) / kDegrees;
    const double x = (coordinate.longitude + 180.0) / 360.0 * kWorldSize;
    const double y = (0.5 - std::atanh(std::sin(latitude)) / (2.0 * std::numbers::pi)) * kWorldSize;
    return MapPoint{x, y};
}

Coordinate MapGeometry::coordinateForMapPoint(MapPoint point) {
    const double longitude = point.x / kWorldSize * 360.0 - 180.0;
    const double latitude =
        std::atan(std::sinh(std::numbers::pi * (1.0 - 2.0 * point.y / kWorldSize))) * kDegrees;
    return Coordinate{latitude, longitude};
}

std::optional<MapRect> MapGeometry::boundingMapRect(std::span<const MapPoint> points) {
    if (points.empty()) {
        return std::nullopt;
    }
    double left = points.front().x;
    double right = left;
    double top = points.front().y;
    double bottom = top;
    for (const MapPoint& point : points) {
        left = std::min(left, point.x);
        right = std::max(right, point.x);
        top = std::min(top, point.y);
        bottom = std::max(bottom, point.y);
    }
    return MapRect{MapPoint{left, top}, right - left, bottom - top};
}

CoordinateRegion MapGeometry::coordinateRegionForMapRect(const MapRect& rect) {
    const Coordinate northWest = coordinateForMapPoint(rect.origin);
    const Coordinate southEast =
        coordinateForMapPoint(MapPoint{rect.origin.x + rect.width, rect.origin.y + rect.height});
    const Coordinate center =
        coordinateForMapPoint(MapPoint{rect.origin.x + rect.width / 2, rect.origin.y + rect.height / 2});
    return CoordinateRegion{center, CoordinateSpan{northWest.latitude - southEast.latitude,
                                                   southEast.longitude - northWest.longitude}};
}

std::optional<CoordinateRegion> MapGeometry::regionToFitCoordinates(std::span<const Coordinate> coordinates) {
    std::vector<MapPoint> points;
    points.reserve(coordinates.size());
    for (Coordinate coordinate : coordinates) {
        points.push_back(mapPointForCoordinate(coordinate));
    }
    auto rect = boundingMapRect(points);
    if (!rect) {
        return std::nullopt;
    }
    // The map wraps at the date line: points either side of it are closer the other way round. Moving the
    // western half one world eastwards gives that way; it is taken when it is the narrower.
    std::vector<MapPoint> wrapped = points;
    for (MapPoint& point : wrapped) {
        if (point.x < kWorldSize / 2) {
            point.x += kWorldSize;
        }
    }
    if (auto other = boundingMapRect(wrapped); other && other->width < rect->width) {
        rect = other;
    }
    CoordinateRegion region = coordinateRegionForMapRect(*rect);
    if (region.center.longitude >= 180.0) {
        region.center.longitude -= 360.0;
    }
    for (double* span : {&region.span.latitudeDelta, &region.span.longitudeDelta}) {
        *span *= kSpanFactor;
        if (*span > kLargestSpan) {
            *span = kLargestSpan;
        }
        if (*span < kSmallestSpan) {
            *span = kSmallestSpan;
        }
    }
    if (coordinates.size() == 1) {
        region.span = CoordinateSpan{kSmallestSpan, kSmallestSpan};
    }
    return region;
}

double MapGeometry::distanceInMetres(Coordinate from, Coordinate to) {
    // With no flattening the geodesics are the great circles; GeographicLib's solution stays exact for
    // nearly antipodal points, where the haversine formula loses its precision.
    static const GeographicLib::Geodesic sphere(kMeanEarthRadius, 0.0);
    double metres = 0;
    sphere.Inverse(from.latitude, from.longitude, to.latitude, to.longitude, metres);
    return metres;
}

}  // namespace zelk
