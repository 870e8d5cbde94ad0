// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/PageZoom.h"

#include <array>

namespace zelk {

namespace {

constexpr std::array kLevels = {0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// Levels set from elsewhere are compared with some slack, so that 1.1000001 counts as 1.1.
constexpr double kSlack = 0.001;

}  // namespace

double PageZoom::next(double current, int direction) {
    if (direction == 0) {
        return kDefault;
    }
    if (direction > 0) {
        for (double level : kLevels) {
            if (level > current + kSlack) {
                return level;
            }
        }
        return current > kLevels.back() ? current : kLevels.back();
    }
    for (auto level = kLevels.rbegin(); level != kLevels.rend(); ++level) {
        if (*level < current - kSlack) {
            return *level;
        }
    }
    return current < kLevels.front() ? current : kLevels.front();
}

}  // namespace zelk
