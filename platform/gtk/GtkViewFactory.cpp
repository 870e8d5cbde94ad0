// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/GtkViewFactory.h"

namespace zelk {

// The alert is held by reference, so it must outlive the factory; the texts are passed on
// unchanged.
void GtkViewFactory::showAlert(const std::string& title, const std::string& message,
                               const std::string& cancelButton) {
    alert_.show(title, message, cancelButton);
}

}  // namespace zelk
