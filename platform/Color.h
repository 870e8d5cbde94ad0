// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zelk {

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    // Starts at 1, so a colour given without alpha is opaque.
    double alpha = 1;
    bool operator==(const Color&) const = default;
};

}  // namespace zelk
