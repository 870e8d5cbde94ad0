// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "storelocator/MapGeometry.h"

namespace zelk {
namespace {

constexpr double kTolerance = 1e-9;

TEST(MapGeometryTest, ProjectionIsWebMercatorAndGoesBack) {
    EXPECT_EQ(MapGeometry::mapPointForCoordinate({0, 0}),
              (MapPoint{MapGeometry::kWorldSize / 2, MapGeometry::kWorldSize / 2}));
    EXPECT_EQ(MapGeometry::mapPointForCoordinate({0, -180}).x, 0);
    // The edge latitude of the square world map lies on its edge.
    EXPECT_NEAR(MapGeometry::mapPointForCoordinate({MapGeometry::kMaximumLatitude, 0}).y, 0, 1e-3);
    // North is up: a higher latitude has a smaller y, further apart than on the equator.
    const double northern =
        MapGeometry::mapPointForCoordinate({60, 0}).y - MapGeometry::mapPointForCoordinate({61, 0}).y;
    const double equatorial =
        MapGeometry::mapPointForCoordinate({0, 0}).y - MapGeometry::mapPointForCoordinate({1, 0}).y;
    EXPECT_NEAR(northern / equatorial, 1 / std::cos(60.5 * std::numbers::pi / 180), 1e-3);

    for (Coordinate coordinate :
         {Coordinate{59.3293, 18.0686}, Coordinate{-33.86, 151.21}, Coordinate{0, 0}}) {
        const Coordinate back =
            MapGeometry::coordinateForMapPoint(MapGeometry::mapPointForCoordinate(coordinate));
        EXPECT_NEAR(back.latitude, coordinate.latitude, kTolerance);
        EXPECT_NEAR(back.longitude, coordinate.longitude, kTolerance);
    }
    // Beyond the map's edge (or a number that overflowed) the point stays on the edge.
    const MapPoint pole = MapGeometry::mapPointForCoordinate({HUGE_VAL, 0});
    EXPECT_TRUE(std::isfinite(pole.y));
    EXPECT_NEAR(pole.y, 0, 1e-3);
}

TEST(MapGeometryTest, BoundingRectAndItsRegion) {
    EXPECT_FALSE(MapGeometry::boundingMapRect({}));
    const std::vector<MapPoint> points{{10, 40}, {30, 20}, {20, 30}};
    EXPECT_EQ(MapGeometry::boundingMapRect(points), (MapRect{{10, 20}, 20, 20}));

    const MapPoint a = MapGeometry::mapPointForCoordinate({50, 10});
    const MapPoint b = MapGeometry::mapPointForCoordinate({40, 30});
    const CoordinateRegion region =
        MapGeometry::coordinateRegionForMapRect(*MapGeometry::boundingMapRect(std::vector<MapPoint>{a, b}));
    EXPECT_NEAR(region.span.latitudeDelta, 10, kTolerance);
    EXPECT_NEAR(region.span.longitudeDelta, 20, kTolerance);
    EXPECT_NEAR(region.center.longitude, 20, kTolerance);
    // The centre of the projected rectangle lies north of the mean latitude.
    EXPECT_GT(region.center.latitude, 45);
    EXPECT_LT(region.center.latitude, 46);
}

TEST(MapGeometryTest, FittedRegionSpans) {
    struct Case {
        const char* what;
        std::vector<Coordinate> coordinates;
        double latitudeSpan;
        double longitudeSpan;
    };
    const Case cases[] = {
        {"one point", {{59.3293, 18.0686}}, 0.028, 0.028},
        {"0.1 degrees on one meridian", {{59.0, 18.0}, {59.1, 18.0}}, 0.125, 0.028},
        {"two equal points", {{59.0, 18.0}, {59.0, 18.0}}, 0.028, 0.028},
        {"one factor apart", {{0, 0}, {0.02, 0.04}}, 0.028, 0.05},
        {"round the whole world", {{0, -150}, {0, -90}, {0, -30}, {0, 30}, {0, 90}, {0, 150}}, 0.028, 360},
        {"two degrees across the date line", {{10, -179}, {-10, 179}}, 25.0, 2.5},
        {"either side of the date line", {{0, 179.9}, {0, -179.9}}, 0.028, 0.25},
        {"more than half the world apart", {{0, -100}, {0, 100}}, 0.028, 200},
    };
    for (const Case& c : cases) {
        auto region = MapGeometry::regionToFitCoordinates(c.coordinates);
        ASSERT_TRUE(region) << c.what;
        EXPECT_NEAR(region->span.latitudeDelta, c.latitudeSpan, 1e-6) << c.what;
        EXPECT_NEAR(region->span.longitudeDelta, c.longitudeSpan, 1e-6) << c.what;
    }
    EXPECT_FALSE(MapGeometry::regionToFitCoordinates({}));

    // Across the date line the centre lies on it, on the map's own longitudes.
    const std::vector<Coordinate> dateLine{{-16.5, 179.0}, {-17.5, -178.0}};
    auto across = MapGeometry::regionToFitCoordinates(dateLine);
    EXPECT_NEAR(std::fabs(across->center.longitude), 179.5, kTolerance);
    EXPECT_NEAR(across->span.longitudeDelta, 3 * 1.25, 1e-6);

    // The constants leave the centre where the rectangle put it.
    const std::vector<Coordinate> one{{59.3293, 18.0686}};
    auto single = MapGeometry::regionToFitCoordinates(one);
    EXPECT_NEAR(single->center.latitude, 59.3293, kTolerance);
    EXPECT_NEAR(single->center.longitude, 18.0686, kTolerance);
    EXPECT_EQ(single->span, (CoordinateSpan{0.028, 0.028}));
}

TEST(MapGeometryTest, GreatCircleDistance) {
    const double metresPerDegree = 6371008.8 * std::numbers::pi / 180;
    EXPECT_NEAR(MapGeometry::distanceInMetres({59, 18}, {60, 18}), metresPerDegree, 1e-3);
    EXPECT_NEAR(MapGeometry::distanceInMetres({0, 0}, {0, 90}), 90 * metresPerDegree, 1e-3);
    EXPECT_NEAR(MapGeometry::distanceInMetres({0, 0}, {0, 180}), 180 * metresPerDegree, 1e-3);
    // One degree of longitude shrinks with the cosine of the latitude.
    EXPECT_NEAR(MapGeometry::distanceInMetres({60, 0}, {60, 0.001}), 0.001 * metresPerDegree / 2, 1e-3);
    EXPECT_EQ(MapGeometry::distanceInMetres({59.3, 18.1}, {59.3, 18.1}), 0);
    EXPECT_DOUBLE_EQ(MapGeometry::distanceInMetres({59.3, 18.1}, {57.7, 11.9}),
                     MapGeometry::distanceInMetres({57.7, 11.9}, {59.3, 18.1}));
}

}  // namespace
}  // namespace zelk
