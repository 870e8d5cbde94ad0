// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

#include "platform/NetworkActivity.h"
#include "platform/glib/GObjectPtr.h"

namespace zelk {

// Shows a spinner of the layout while the app's HTTP requests run (there is no status bar to show it in).
class GtkNetworkActivityIndicator {
  public:
    GtkNetworkActivityIndicator(GtkSpinner* spinner, NetworkActivity& activity);
    ~GtkNetworkActivityIndicator();
    GtkNetworkActivityIndicator(const GtkNetworkActivityIndicator&) = delete;
    GtkNetworkActivityIndicator& operator=(const GtkNetworkActivityIndicator&) = delete;

  private:
    void update(bool visible);

    GObjectPtr<GtkSpinner> spinner_;
    NetworkActivity& activity_;
    NetworkActivity::ObserverId observer_;
};

}  // namespace zelk
