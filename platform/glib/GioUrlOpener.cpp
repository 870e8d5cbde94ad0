// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/glib/GioUrlOpener.h"

#include <gio/gio.h>

#include "platform/Log.h"

namespace zelk {

// Asks GIO to launch the default handler and turns a failure into a log line, so the caller gets
// no result to check.
void GioUrlOpener::openURL(const std::string& url) {
    g_autoptr(GError) error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        zelkLog("cannot open %s: %s", url.c_str(), error != nullptr ? error->message : "no application");
    }
}

}  // namespace zelk
