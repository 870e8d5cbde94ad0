// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace zelk::demoshop {

// A small map tile set of the shop's own making, so that the app's map can be shown and tested with a
// background on a machine that has no tile server: every tile is a 256-pixel PNG in one of two flat
// colours (a checkerboard of tiles), framed by a darker line along its edges.
class DemoTiles {
  public:
    DemoTiles();

    // The PNG for /tiles/{z}/{x}/{y}.png, or null for a tile outside the map (zoom 0 to 19).
    const std::string* tile(std::string_view zoom, std::string_view x, std::string_view y) const;

    // The two fill colours as 0xRRGGBB: tiles where x + y is even, and odd.
    static constexpr unsigned kEvenColour = 0xd4e6c3;
    static constexpr unsigned kOddColour = 0xc3d8ea;
    static constexpr int kLargestZoom = 19;

  private:
    static std::string png(unsigned fill);

    std::string even_;
    std::string odd_;
};

}  // namespace zelk::demoshop
