// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zelk {

// The page's zoom steps for Ctrl+plus, Ctrl+minus and Ctrl+0, as browsers take them: one of a fixed row of
// levels from 50 % to 300 %.
class PageZoom {
  public:
    static constexpr double kDefault = 1.0;
    // The next level above (direction > 0) or below (direction < 0) the current one, which need not be one
    // of the row; the current level at either end of the row stays. direction 0 gives the default.
    static double next(double current, int direction);
};

}  // namespace zelk
