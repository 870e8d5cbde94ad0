// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zelk {

// The basket count last read from the shop's page. One value for the whole process, not per screen: 0 at
// process start and never reset by the app.
class LastBasketCount {
  public:
    static int value();
    static void set(int count);
};

}  // namespace zelk
