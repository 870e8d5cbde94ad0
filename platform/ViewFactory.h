// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace zelk {

// What the screens show of their own accord (everything else comes from the layout).
class ViewFactory {
  public:
    virtual ~ViewFactory() = default;
    // An alert with a title, a message and one cancel button; closing it has no further effect.
    virtual void showAlert(const std::string& title, const std::string& message,
                           const std::string& cancelButton) = 0;
};

}  // namespace zelk
