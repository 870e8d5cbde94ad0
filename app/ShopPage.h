// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "platform/gtk/GtkWebView.h"
#include "platform/gtk/WebKitEnvironment.h"

namespace zelk {

// The shop's web view and WebKit's pieces behind it, made as soon as the app starts rather than with the
// window: its web process starts at once, while the settings request runs and the window is built, so that
// the first page does not wait for the process as well. The window takes the view into its layout.
class ShopPage {
  public:
    explicit ShopPage(const WebKitEnvironment::Options& options);
    ShopPage(const ShopPage&) = delete;
    ShopPage& operator=(const ShopPage&) = delete;

    WebKitEnvironment& environment() { return environment_; }
    GtkWebView& webView() { return *webView_; }

  private:
    WebKitEnvironment environment_;
    std::unique_ptr<GtkWebView> webView_;
};

}  // namespace zelk
