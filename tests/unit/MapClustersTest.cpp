// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "platform/MapClusters.h"

namespace zelk {
namespace {

MapClusters::Point at(double latitude, double longitude) {
    const double phi = latitude * std::numbers::pi / 180;
    return {(longitude + 180) / 360, 0.5 - std::atanh(std::sin(phi)) / (2 * std::numbers::pi)};
}

// A country's worth of stores: crowds around a few towns and a thin spread between them, placed by a
// fixed sequence.
std::vector<MapClusters::Point> country(int count) {
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / static_cast<double>(1ULL << 53);
    };
    const MapClusters::Point towns[] = {at(59.33, 18.07), at(57.71, 11.97), at(55.60, 13.00),
                                        at(59.86, 17.64), at(58.41, 15.62), at(63.83, 20.26)};
    std::vector<MapClusters::Point> points;
    for (int i = 0; i < count; ++i) {
        if (i % 5 == 0) {
            points.push_back(at(55.5 + next() * 13, 11.5 + next() * 12));
        } else {
            const MapClusters::Point& town = towns[static_cast<std::size_t>(i) % 6];
            points.push_back({town.x + (next() - 0.5) * 0.004, town.y + (next() - 0.5) * 0.004});
        }
    }
    return points;
}

// The view around a centre at a zoom level, for a phone's map of 390 by 600 pixels.
MapClusters::View viewAround(MapClusters::Point centre, double zoom) {
    const double world = 256 * std::exp2(zoom);
    return {centre.x - 195 / world, centre.y - 300 / world, centre.x + 195 / world, centre.y + 300 / world,
            world};
}

int total(const std::vector<MapClusters::Marker>& markers) {
    int sum = 0;
    for (const auto& marker : markers) {
        sum += marker.count;
    }
    return sum;
}

TEST(MapClustersTest, NoTwoMarkersOverlapAndEveryPointIsCountedOnce) {
    const std::vector<MapClusters::Point> points = country(20000);
    MapClusters clusters;
    clusters.setPoints(points);
    const MapClusters::Footprints footprints;
    // From the whole country down to a town's streets.
    for (double zoom : {3.0, 4.5, 5.0, 6.3, 8.0, 11.0, 14.0, 17.5}) {
        SCOPED_TRACE(zoom);
        const MapClusters::View view = viewAround(at(59.0, 17.0), zoom);
        const std::vector<MapClusters::Marker> markers = clusters.markersInView(view, true, footprints);
        for (std::size_t i = 0; i < markers.size(); ++i) {
            for (std::size_t j = i + 1; j < markers.size(); ++j) {
                ASSERT_FALSE(MapClusters::overlap(markers[i], markers[j], view, footprints))
                    << markers[i].count << " at " << markers[i].x * view.worldPixels << ","
                    << markers[i].y * view.worldPixels << " and " << markers[j].count << " at "
                    << markers[j].x * view.worldPixels << "," << markers[j].y * view.worldPixels;
            }
        }
        // Points are taken together by cells of a quarter of a cluster's cell: by the view's edges a cell
        // counts in or out as a whole.
        const double cell = MapClusters::kClusterCellPixels / 4 / view.worldPixels;
        auto within = [&](double grow) {
            int count = 0;
            for (const auto& point : points) {
                count += point.x >= view.left - grow && point.x <= view.right + grow &&
                         point.y >= view.top - grow && point.y <= view.bottom + grow;
            }
            return count;
        };
        EXPECT_GE(total(markers), within(-cell));
        EXPECT_LE(total(markers), within(cell));
    }
    // The whole world in view: every point, in a few clusters.
    const MapClusters::View world{0, 0, 1, 1, 512};
    const auto markers = clusters.markersInView(world, true, footprints);
    EXPECT_EQ(total(markers), 20000);
    EXPECT_LT(markers.size(), 10u);
}

TEST(MapClustersTest, AStoreOnItsOwnIsAPinAndTheClosestZoomShowsEveryPointInOrder) {
    std::vector<MapClusters::Point> points;
    for (int i = 0; i < 500; ++i) {
        points.push_back({at(59.0, 18.0).x + i * 1e-9, at(59.0, 18.0).y});
    }
    const MapClusters::Point island = at(57.64, 18.29);
    points.push_back(island);
    MapClusters clusters;
    clusters.setPoints(points);
    const MapClusters::Footprints footprints;

    const auto markers = clusters.markersInView(viewAround(at(58.3, 18.1), 7), true, footprints);
    ASSERT_EQ(markers.size(), 2u);
    const auto& lone = markers[0].count == 1 ? markers[0] : markers[1];
    EXPECT_EQ(lone.index, 500u);
    EXPECT_DOUBLE_EQ(lone.x, island.x);
    EXPECT_EQ(total(markers), 501);

    // The selected point is drawn on its own: it is in no marker and no count, in a crowd or alone.
    for (std::uint32_t selected : {7u, 500u}) {
        SCOPED_TRACE(selected);
        const auto without =
            clusters.markersInView(viewAround(at(58.3, 18.1), 7), true, footprints, selected);
        EXPECT_EQ(total(without), 500);
        for (const auto& marker : without) {
            EXPECT_FALSE(marker.count == 1 && marker.index == selected);
        }
    }

    // Nothing clusters: the points on one spot stand alone, the first ones of them.
    const auto close = clusters.markersInView(viewAround(at(59.0, 18.0), 19), false, footprints);
    ASSERT_EQ(close.size(), MapClusters::kMostAlone);
    for (std::size_t i = 0; i < close.size(); ++i) {
        EXPECT_EQ(close[i].index, i);
        EXPECT_EQ(close[i].count, 1);
    }
    const auto closeWithout = clusters.markersInView(viewAround(at(59.0, 18.0), 19), false, footprints, 3);
    ASSERT_EQ(closeWithout.size(), MapClusters::kMostAlone);
    EXPECT_EQ(closeWithout[3].index, 4u);
}

}  // namespace
}  // namespace zelk
