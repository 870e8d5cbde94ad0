// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/CalloutPlacement.h"

namespace zelk {
namespace {

using Side = CalloutPlacement::Side;

// A phone's map, 390 pixels wide and 580 high, and a callout of 300 by 70 pixels.
constexpr CalloutPlacement::Area kPhoneMap{0, 0, 390, 580};
constexpr double kWidth = 300;
constexpr double kHeight = 70;

TEST(CalloutPlacementTest, StaysInsideTheMapWhereverThePinIs) {
    const struct {
        const char* what;
        CalloutPlacement::Pin pin;
        CalloutPlacement::Placement expected;
    } cases[] = {
        {"in the middle: centred above", {195, 300, 340}, {Side::Above, 0}},
        {"by the right edge: shifted left", {370, 300, 340}, {Side::Above, 390 - 8 - 300 - (370 - 150)}},
        {"by the left edge: shifted right", {10, 300, 340}, {Side::Above, 8 - (10 - 150)}},
        {"half off the right edge", {395, 300, 340}, {Side::Above, 82 - 245}},
        {"near the top: below", {195, 40, 80}, {Side::Below, 0}},
        {"in the top right corner: below and shifted", {380, 10, 50}, {Side::Below, 82 - 230}},
        {"just room above", {195, 78, 118}, {Side::Above, 0}},
    };
    for (const auto& c : cases) {
        const CalloutPlacement::Placement placed = CalloutPlacement::place(c.pin, kWidth, kHeight, kPhoneMap);
        EXPECT_EQ(placed.side, c.expected.side) << c.what;
        EXPECT_DOUBLE_EQ(placed.shift, c.expected.shift) << c.what;
        const double left = c.pin.centreX - kWidth / 2 + placed.shift;
        EXPECT_GE(left, kPhoneMap.x + CalloutPlacement::kEdgeMargin) << c.what;
        EXPECT_LE(left + kWidth, kPhoneMap.x + kPhoneMap.width - CalloutPlacement::kEdgeMargin) << c.what;
    }
}

TEST(CalloutPlacementTest, WithRoomOnNeitherSideTheRoomierOneAndTooWideIsCentred) {
    // A map 100 pixels high: the callout fits neither above nor below the pin.
    const CalloutPlacement::Area low{0, 0, 390, 100};
    EXPECT_EQ(CalloutPlacement::place({195, 20, 60}, kWidth, kHeight, low).side, Side::Below);
    EXPECT_EQ(CalloutPlacement::place({195, 60, 90}, kWidth, kHeight, low).side, Side::Above);
    // A map narrower than the callout: it stands in the map's middle, over both edges alike.
    const CalloutPlacement::Area narrow{20, 0, 280, 580};
    const CalloutPlacement::Placement placed =
        CalloutPlacement::place({250, 300, 340}, kWidth, kHeight, narrow);
    EXPECT_DOUBLE_EQ(250 - kWidth / 2 + placed.shift, 20 + (280 - kWidth) / 2);
}

}  // namespace
}  // namespace zelk
