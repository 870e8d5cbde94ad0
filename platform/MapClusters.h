// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zelk {

// What a map draws for many points: each point that stands alone is a marker of its own, and points close
// together at the current zoom are one cluster marker with their count. No two markers overlap, so that
// every count stays readable however crowded the map is.
//
// The points are indexed once, sorted along a Z-order curve over the square world map, with running sums
// of their positions: any square cell of the curve's quadtree is one run of that order, whose count and
// centre come from two sums. Working out what is drawn therefore walks the cells in view, a few pixels
// wide each, and touches single points only where few are in view: its cost follows what is drawn, not
// the number of points.
class MapClusters {
  public:
    // A point on the square world map, x and y from 0 to 1 (Web Mercator, y southwards).
    struct Point {
        double x = 0;
        double y = 0;
    };
    // What is in view: the visible part of the world map, and the world map's size in pixels at the zoom.
    struct View {
        double left = 0;
        double top = 0;
        double right = 1;
        double bottom = 1;
        double worldPixels = 256;
    };
    // What a marker covers around its point, in pixels: a pin stands above its point; a cluster is
    // centred on it, and its width follows the number of digits of its count.
    struct Footprints {
        double pinWidth = 28;
        double pinHeight = 40;
        double clusterHeight = 34;
        std::array<double, 8> clusterWidthByDigits{34, 34, 34, 40, 48, 56, 64, 72};
        // Markers closer than this are taken as touching.
        double gap = 4;
    };
    struct Marker {
        double x = 0;
        double y = 0;
        int count = 1;
        // The point's index, for a marker of one point.
        std::uint32_t index = 0;
    };

    // Points closer than this at the current zoom start out in one cluster.
    static constexpr double kClusterCellPixels = 64;
    // At most this many points get markers of their own where nothing clusters (many on one spot at the
    // closest zoom): the first ones.
    static constexpr std::size_t kMostAlone = 400;

    void setPoints(std::span<const Point> points);
    std::size_t size() const { return keys_.size(); }

    // The markers for the view. With clustering off (the closest zoom) every point in view stands alone, in
    // index order, at most kMostAlone of them. The point left out (the selected one, which the map draws on
    // its own) is in no marker and no count.
    std::vector<Marker> markersInView(const View& view, bool clustering, const Footprints& footprints,
                                      std::optional<std::uint32_t> leftOut = std::nullopt) const;

    // A marker's footprint around its point (left, top, right, bottom), and whether two footprints touch.
    static std::array<double, 4> footprintOf(const Marker& marker, const Footprints& footprints);
    static bool overlap(const Marker& a, const Marker& b, const View& view, const Footprints& footprints);

  private:
    struct Weighted {
        double sumX = 0;
        double sumY = 0;
        int count = 0;
        std::uint32_t index = 0;
    };
    template <typename Visit>
    void walk(const View& view, int level, const Visit& visit) const;
    template <typename Visit>
    void descend(const View& view, int targetLevel, int level, std::uint32_t cellX, std::uint32_t cellY,
                 std::size_t begin, std::size_t end, const Visit& visit) const;

    std::vector<std::uint32_t> keys_;       // Z-order keys, ascending
    std::vector<std::uint32_t> indices_;    // the point of each key
    std::vector<std::uint32_t> positions_;  // the key of each point
    std::vector<Point> points_;             // by index
    std::vector<double> sumX_;              // running sums in key order, one more than keys
    std::vector<double> sumY_;
};

}  // namespace zelk
