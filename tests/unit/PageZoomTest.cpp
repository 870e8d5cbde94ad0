// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/PageZoom.h"

#include <gtest/gtest.h>

namespace zelk::testing {
namespace {

TEST(PageZoom, StepsThroughTheRowAndStopsAtItsEnds) {
    struct Case {
        double current;
        int direction;
        double expected;
    };
    // Values between steps go to the nearest step in the direction asked: 1.3 becomes 1.5 or 1.25.
    // 1.1000001 counts as 1.1, so down gives 1.0. Direction 0 resets to 1.0, and values outside
    // the row never move further out.
    const Case cases[] = {
        {1.0, +1, 1.1},  {1.0, -1, 0.9}, {1.1000001, +1, 1.25}, {1.1000001, -1, 1.0}, {1.3, +1, 1.5},
        {1.3, -1, 1.25}, {3.0, +1, 3.0}, {0.5, -1, 0.5},        {4.0, +1, 4.0},       {4.0, -1, 3.0},
        {0.3, -1, 0.3},  {0.3, +1, 0.5}, {2.5, 0, 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(PageZoom::next(c.current, c.direction), c.expected)
            << c.current << " " << c.direction;
    }
}

}  // namespace
}  // namespace zelk::testing
