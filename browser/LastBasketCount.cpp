// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/LastBasketCount.h"

namespace zelk {

namespace {
// Keeps one unguarded integer for the process; set() overwrites it and value() reads it.
int lastBasketCount = 0;
}  // namespace

int LastBasketCount::value() {
    return lastBasketCount;
}

void LastBasketCount::set(int count) {
    lastBasketCount = count;
}

}  // namespace zelk
