// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ShopPage.h"

#include "platform/Translation.h"

namespace zelk {

ShopPage::ShopPage(const WebKitEnvironment::Options& options) : environment_(options) {
    // GTK 4.14 names accessibles as ARIA does, and the web view's own role (generic) takes no name: as a
    // group it keeps its name for screen readers, around the page's document. GTK 4.8 names it as it is.
    auto* view = static_cast<WebKitWebView*>(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", environment_.session(), "web-context",
                     environment_.context(), "hexpand", TRUE, "vexpand", TRUE,
#if GTK_CHECK_VERSION(4, 14, 0)
                     "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP,
#endif
                     nullptr));
    gtk_accessible_update_property(GTK_ACCESSIBLE(view), GTK_ACCESSIBLE_PROPERTY_LABEL, _("Shop page"), -1);
    webView_ = std::make_unique<GtkWebView>(view);
    webView_->startWebProcess();
}

}  // namespace zelk
