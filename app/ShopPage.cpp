// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ShopPage.h"

#include "platform/Translation.h"

namespace zelk {

ShopPage::ShopPage(const WebKitEnvironment::Options& options) : environment_(options) {
    auto* view = static_cast<WebKitWebView*>(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", environment_.session(), "web-context",
                     environment_.context(), "hexpand", TRUE, "vexpand", TRUE, nullptr));
    gtk_accessible_update_property(GTK_ACCESSIBLE(view), GTK_ACCESSIBLE_PROPERTY_LABEL, _("Shop page"), -1);
    webView_ = std::make_unique<GtkWebView>(view);
    webView_->startWebProcess();
}

}  // namespace zelk
