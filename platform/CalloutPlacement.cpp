// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CalloutPlacement.h"

#include <algorithm>

namespace zelk {

CalloutPlacement::Placement CalloutPlacement::place(const Pin& pin, double calloutWidth, double calloutHeight,
                                                    const Area& area) {
    Placement placement;
    const double roomAbove = pin.top - (area.y + kEdgeMargin);
    const double roomBelow = area.y + area.height - kEdgeMargin - pin.bottom;
    if (calloutHeight <= roomAbove) {
        placement.side = Side::Above;
    } else if (calloutHeight <= roomBelow) {
        placement.side = Side::Below;
    } else {
        placement.side = roomBelow > roomAbove ? Side::Below : Side::Above;
    }

    const double centred = pin.centreX - calloutWidth / 2;
    const double leftmost = area.x + kEdgeMargin;
    const double rightmost = area.x + area.width - kEdgeMargin - calloutWidth;
    // Wider than the room there is: in the middle of the map, so that it runs over both edges alike.
    const double left = rightmost < leftmost ? area.x + (area.width - calloutWidth) / 2
                                             : std::clamp(centred, leftmost, rightmost);
    placement.shift = left - centred;
    return placement;
}

}  // namespace zelk
