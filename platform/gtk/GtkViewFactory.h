// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

#include "platform/ViewFactory.h"
#include "platform/gtk/GtkAlert.h"

namespace zelk {

// What the screens show of their own accord: alerts, on the window's layer for them.
class GtkViewFactory : public ViewFactory {
  public:
    explicit GtkViewFactory(GtkAlert& alert) : alert_(alert) {}

    void showAlert(const std::string& title, const std::string& message,
                   const std::string& cancelButton) override;

  private:
    GtkAlert& alert_;
};

}  // namespace zelk
