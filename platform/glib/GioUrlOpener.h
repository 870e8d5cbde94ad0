// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/UrlOpener.h"

namespace zelk {

// Opens a URL with the desktop's default application for its scheme (g_app_info_launch_default_for_uri);
// a URL nothing handles is logged.
class GioUrlOpener : public UrlOpener {
  public:
    void openURL(const std::string& url) override;
};

}  // namespace zelk
