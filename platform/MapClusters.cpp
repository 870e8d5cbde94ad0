// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MapClusters.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace zelk {

namespace {

// The quadtree's depth: 2^16 cells a side, a few metres each.
constexpr int kLevels = 16;
// Must stay 2 to the power of kLevels: a cell number then fits 16 bits, and two of them
// interleaved fill a 32-bit key.
constexpr double kCells = 65536.0;

// Moves bit i of a 16-bit number to bit 2i, leaving the odd bits free for the other coordinate: 5
// (binary 101) becomes 17 (10001). Each step halves the size of the bit groups and doubles the
// space between them.
std::uint32_t spreadBits(std::uint32_t v) {
    v &= 0xFFFFu;
    v = (v | (v << 8)) & 0x00FF00FFu;
    v = (v | (v << 4)) & 0x0F0F0F0Fu;
    v = (v | (v << 2)) & 0x33333333u;
    v = (v | (v << 1)) & 0x55555555u;
    return v;
}

// The upper clamp puts 1.0 into the last cell, 65535. Without it the result would be 65536, which
// spreadBits masks to 0, placing the point at the opposite edge.
std::uint32_t cellOf(double value) {
    return static_cast<std::uint32_t>(std::clamp(value * kCells, 0.0, kCells - 1));
}

int digits(int count) {
    int n = 1;
    while (count >= 10) {
        count /= 10;
        ++n;
    }
    return n;
}

}  // namespace

// Rebuilds the whole index, replacing the earlier one. Indices handed out in markers and taken as
// leftOut refer to the order of the points given here.
void MapClusters::setPoints(std::span<const Point> points) {
    points_.assign(points.begin(), points.end());
    std::vector<std::uint64_t> order(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Key and index share one integer, key on top, so a plain sort orders by key and then by
        // index. A point at x 0.5, y 0 is in column 32768, whose bit 15 moves to bit 30: key
        // 0x40000000.
        const std::uint64_t key = spreadBits(cellOf(points[i].x)) | (spreadBits(cellOf(points[i].y)) << 1);
        // Of points in one cell, the earlier comes first.
        order[i] = (key << 32) | static_cast<std::uint64_t>(i);
    }
    std::sort(order.begin(), order.end());
    keys_.resize(order.size());
    indices_.resize(order.size());
    // Entry k is the sum of the first k points in key order, so the run from begin to end sums to
    // sumX_[end] - sumX_[begin]. The leading zero makes this hold for runs that start at 0.
    sumX_.assign(order.size() + 1, 0);
    sumY_.assign(order.size() + 1, 0);
    positions_.resize(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        keys_[k] = static_cast<std::uint32_t>(order[k] >> 32);
        indices_[k] = static_cast<std::uint32_t>(order[k]);
        positions_[indices_[k]] = static_cast<std::uint32_t>(k);
        sumX_[k + 1] = sumX_[k] + points_[indices_[k]].x;
        sumY_[k + 1] = sumY_[k] + points_[indices_[k]].y;
    }
}

// Visits the runs of the cells that touch the view, in key order. The range from begin to end must
// hold exactly the points of the cell (cellX, cellY) at this level; each call splits it among the
// four children.
template <typename Visit>
void MapClusters::descend(const View& view, int targetLevel, int level, std::uint32_t cellX,
                          std::uint32_t cellY, std::size_t begin, std::size_t end, const Visit& visit) const {
    if (begin == end) {
        return;
    }
    const double size = 1.0 / static_cast<double>(1u << level);
    const double left = cellX * size;
    const double top = cellY * size;
    if (left > view.right || left + size < view.left || top > view.bottom || top + size < view.top) {
        return;
    }
    // A lone point is reported at whatever level it is found. A visited cell may only partly lie
    // in the view, so visitors must test positions themselves.
    if (level == targetLevel || end - begin == 1) {
        visit(begin, end, level == kLevels);
        return;
    }
    // The four children in key order: x's bit is the lower one of each pair.
    const int shift = 2 * (kLevels - level - 1);
    const std::uint32_t first = (spreadBits(cellX) | (spreadBits(cellY) << 1)) << 2;
    std::size_t from = begin;
    for (std::uint32_t child = 0; child < 4; ++child) {
        std::size_t to = end;
        if (child < 3) {
            // The first key past this child. At level 0 the shift is 30 and the bounds are
            // 0x40000000, 0x80000000 and 0xC0000000; the fourth child takes what is left of the
            // range.
            const std::uint64_t bound = static_cast<std::uint64_t>(first + child + 1) << shift;
            to = static_cast<std::size_t>(
                std::lower_bound(keys_.begin() + static_cast<std::ptrdiff_t>(from),
                                 keys_.begin() + static_cast<std::ptrdiff_t>(end), bound,
                                 [](std::uint32_t key, std::uint64_t limit) { return key < limit; }) -
                keys_.begin());
        }
        descend(view, targetLevel, level + 1, cellX * 2 + (child & 1), cellY * 2 + (child >> 1), from, to,
                visit);
        from = to;
    }
}

// Starts at the root, one cell with every point. The level must not exceed kLevels, as keys hold
// no bits for finer cells.
template <typename Visit>
void MapClusters::walk(const View& view, int level, const Visit& visit) const {
    descend(view, level, 0, 0, 0, 0, keys_.size(), visit);
}

std::array<double, 4> MapClusters::footprintOf(const Marker& marker, const Footprints& footprints) {
    if (marker.count == 1) {
        return {-footprints.pinWidth / 2, -footprints.pinHeight, footprints.pinWidth / 2, 0};
    }
    // The table is indexed by the digit count itself, and counts with more digits than it covers
    // use the last entry. With the default table a count of 12345 has 5 digits and is 56 pixels
    // wide.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(digits(marker.count)),
                                                footprints.clusterWidthByDigits.size() - 1);
    const double width = footprints.clusterWidthByDigits[n];
    return {-width / 2, -footprints.clusterHeight / 2, width / 2, footprints.clusterHeight / 2};
}

bool MapClusters::overlap(const Marker& a, const Marker& b, const View& view, const Footprints& footprints) {
    const auto fa = footprintOf(a, footprints);
    const auto fb = footprintOf(b, footprints);
    const double ax = a.x * view.worldPixels;
    const double ay = a.y * view.worldPixels;
    const double bx = b.x * view.worldPixels;
    const double by = b.y * view.worldPixels;
    // The boxes touch when they come closer than the gap on both axes. Two default pins at the
    // same height, 28 wide with a gap of 4, touch below 32 pixels apart.
    return ax + fa[0] < bx + fb[2] + footprints.gap && bx + fb[0] < ax + fa[2] + footprints.gap &&
           ay + fa[1] < by + fb[3] + footprints.gap && by + fb[1] < ay + fa[3] + footprints.gap;
}

std::vector<MapClusters::Marker> MapClusters::markersInView(const View& view, bool clustering,
                                                            const Footprints& footprints,
                                                            std::optional<std::uint32_t> leftOut) const {
    std::vector<Marker> markers;
    // This is a place in key order, not a point index, so it can be compared with runs. When
    // nothing is left out, or the index is out of range, it is keys_.size(), which no run reaches.
    const std::size_t skipped = leftOut && *leftOut < positions_.size() ? positions_[*leftOut] : keys_.size();
    auto inView = [&](double x, double y) {
        return x >= view.left && x <= view.right && y >= view.top && y <= view.bottom;
    };
    if (!clustering) {
        std::vector<std::uint32_t> alone;
        walk(view, kLevels, [&](std::size_t begin, std::size_t end, bool) {
            for (std::size_t k = begin; k < end; ++k) {
                const Point& point = points_[indices_[k]];
                if (k != skipped && inView(point.x, point.y)) {
                    alone.push_back(indices_[k]);
                }
            }
        });
        // Sorting comes before the cut, so the points kept are those with the lowest indices
        // rather than the first in key order.
        std::sort(alone.begin(), alone.end());
        alone.resize(std::min(alone.size(), kMostAlone));
        for (std::uint32_t index : alone) {
            markers.push_back(Marker{points_[index].x, points_[index].y, 1, index});
        }
        return markers;
    }

    // The level whose cells are a quarter of a cluster cell or less: their points are taken together.
    int level = 0;
    // For a world of 256 pixels this stops at level 4, where cells are 16 pixels wide. Above
    // 1048576 pixels it stops at kLevels with cells still wider than that.
    while (level < kLevels && view.worldPixels / static_cast<double>(1u << level) > kClusterCellPixels / 4) {
        ++level;
    }
    // Cluster cells are fixed on the world map at this zoom, so that panning does not regroup.
    const double cellSize = kClusterCellPixels / view.worldPixels;
    std::unordered_map<std::uint64_t, Weighted> groups;
    // Keeps the groups in the order they were first met, so the result does not depend on how the
    // hash map iterates.
    std::vector<std::uint64_t> groupOrder;
    // A run is taken or dropped as a whole by its centre, and its whole count goes to the one
    // cluster cell that the centre falls in.
    auto add = [&](double sumX, double sumY, int count, std::uint32_t index) {
        const double x = sumX / count;
        const double y = sumY / count;
        if (!inView(x, y)) {
            return;
        }
        const auto column = static_cast<std::uint64_t>(std::max(0.0, std::floor(x / cellSize)));
        const auto row = static_cast<std::uint64_t>(std::max(0.0, std::floor(y / cellSize)));
        const std::uint64_t key = (row << 32) | column;
        auto [found, added] = groups.try_emplace(key);
        if (added) {
            groupOrder.push_back(key);
        }
        Weighted& group = found->second;
        // The index only matters while the group holds a single point; a new group has count 0 and
        // so takes the first index it is given.
        if (group.count == 0 || (count == 1 && index < group.index)) {
            group.index = index;
        }
        group.sumX += sumX;
        group.sumY += sumY;
        group.count += count;
    };
    walk(view, level, [&](std::size_t begin, std::size_t end, bool deepest) {
        const bool fine = view.worldPixels / static_cast<double>(1u << kLevels) <= kClusterCellPixels / 4;
        const bool holdsSkipped = skipped >= begin && skipped < end;
        // With the left-out point in a run of two, one point remains and must be added under its
        // own index, since indices_[begin] might be the left-out one.
        if (end - begin == 1 || (deepest && !fine) || (holdsSkipped && end - begin == 2)) {
            // One by one: a lone point, or the closest zooms, where even the deepest cells are large.
            for (std::size_t k = begin; k < end; ++k) {
                if (k != skipped) {
                    const Point& point = points_[indices_[k]];
                    add(point.x, point.y, 1, indices_[k]);
                }
            }
            return;
        }
        double sumX = sumX_[end] - sumX_[begin];
        double sumY = sumY_[end] - sumY_[begin];
        int count = static_cast<int>(end - begin);
        if (holdsSkipped) {
            sumX -= points_[indices_[skipped]].x;
            sumY -= points_[indices_[skipped]].y;
            --count;
        }
        // At least two points remain here, so it does no harm if indices_[begin] is the left-out
        // point.
        add(sumX, sumY, count, indices_[begin]);
    });

    for (std::uint64_t key : groupOrder) {
        const Weighted& group = groups[key];
        markers.push_back(
            Marker{group.sumX / group.count, group.sumY / group.count, group.count, group.index});
    }
    // Markers whose footprints touch become one, at their common centre, until none touch: neighbouring
    // cells' clusters and pins at their borders would otherwise cover each other.
    std::vector<double> sumX(markers.size());
    std::vector<double> sumY(markers.size());
    for (std::size_t i = 0; i < markers.size(); ++i) {
        sumX[i] = markers[i].x * markers[i].count;
        sumY[i] = markers[i].y * markers[i].count;
    }
    // Each merge removes a marker, so this ends. A further pass is needed after a merge because
    // markers before i were compared with i before it grew and moved.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < markers.size(); ++i) {
            for (std::size_t j = i + 1; j < markers.size(); ++j) {
                if (!overlap(markers[i], markers[j], view, footprints)) {
                    continue;
                }
                // Sums are kept beside the markers so that the centre stays weighted by count: one
                // point at 0.2 and two at 0.5 give 1.2 / 3 = 0.4.
                sumX[i] += sumX[j];
                sumY[i] += sumY[j];
                markers[i].count += markers[j].count;
                markers[i].x = sumX[i] / markers[i].count;
                markers[i].y = sumY[i] / markers[i].count;
                // The last marker fills the gap, in all three vectors alike, so that they stay
                // parallel; the order of the markers is not kept.
                markers[j] = markers.back();
                sumX[j] = sumX.back();
                sumY[j] = sumY.back();
                markers.pop_back();
                sumX.pop_back();
                sumY.pop_back();
                merged = true;
                j = i;  // the grown marker may touch ones checked before
            }
        }
    }
    return markers;
}

}  // namespace zelk
