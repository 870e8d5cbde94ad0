// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zelk {

// Where a pin's callout goes so that it stays whole inside the map: above the pin when it fits there, else
// below it, else on the side with more room; centred on the pin and shifted sideways as far as it takes to
// keep both of its edges inside. Sizes and positions are in the map's pixels, y growing downwards.
class CalloutPlacement {
  public:
    // The callout keeps at least this far from the map's edges.
    static constexpr double kEdgeMargin = 8;

    struct Area {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
    };
    struct Pin {
        double centreX = 0;  // the middle of the pin
        double top = 0;      // the top of its head, where a callout above points
        double bottom = 0;   // its tip, where a callout below points
    };
    enum class Side { Above, Below };
    struct Placement {
        Side side = Side::Above;
        // How far the callout moves right (negative: left) from being centred on the pin.
        double shift = 0;
        bool operator==(const Placement&) const = default;
    };

    static Placement place(const Pin& pin, double calloutWidth, double calloutHeight, const Area& area);
};

}  // namespace zelk
