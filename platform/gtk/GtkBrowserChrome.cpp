#include "platform/gtk/GtkBrowserChrome.h"

#include <string>

namespace zelk {

namespace {

// Screen readers name a button by these when the shop's caption is empty or missing; the caption on screen
// stays as the shop gave it.
constexpr const char* kDefaultButtonNames[5] = {"Products", "Stores", "Basket", "Catalogue", "More"};

}  // namespace

GtkBrowserChrome::GtkBrowserChrome(Widgets widgets) : widgets_(widgets) {
    gtk_widget_set_visible(GTK_WIDGET(widgets_.badge), FALSE);
}

GtkBrowserChrome::~GtkBrowserChrome() {
    if (noticeTimer_) {
        g_source_remove(noticeTimer_);
    }
}

void GtkBrowserChrome::setBarTitles(const BarTitles& titles) {
    const std::optional<std::string>* captions[5] = {&titles.products, &titles.stores, &titles.basket,
                                                     &titles.catalogue, &titles.more};
    for (int index = 0; index < 5; ++index) {
        const std::string caption = captions[index]->value_or("");
        gtk_label_set_text(widgets_.barLabels[index], caption.c_str());
        gtk_accessible_update_property(GTK_ACCESSIBLE(widgets_.barButtons[index]),
                                       GTK_ACCESSIBLE_PROPERTY_LABEL,
                                       caption.empty() ? kDefaultButtonNames[index] : caption.c_str(), -1);
    }
}

void GtkBrowserChrome::setBadgeCount(std::optional<int> count) {
    if (count) {
        const std::string text = std::to_string(*count);
        gtk_label_set_text(widgets_.badge, text.c_str());
        const std::string name = "Basket, " + text + (*count == 1 ? " item" : " items");
        gtk_accessible_update_property(GTK_ACCESSIBLE(widgets_.badge), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                       name.c_str(), -1);
    }
    gtk_widget_set_visible(GTK_WIDGET(widgets_.badge), count.has_value());
}

void GtkBrowserChrome::setNoConnectionTexts(const std::optional<std::string>& heading,
                                            const std::optional<std::string>& text) {
    gtk_label_set_text(widgets_.noConnectionHeading, heading.value_or("").c_str());
    gtk_label_set_text(widgets_.noConnectionText, text.value_or("").c_str());
}

void GtkBrowserChrome::showNoConnection() {
    gtk_widget_set_visible(widgets_.webView, FALSE);
    gtk_widget_set_visible(widgets_.noConnectionView, TRUE);
}

void GtkBrowserChrome::hideNoConnection() {
    gtk_widget_set_visible(widgets_.webView, TRUE);
    gtk_widget_set_visible(widgets_.noConnectionView, FALSE);
}

void GtkBrowserChrome::showMoreMenu(const std::vector<std::string>& titles, int cancelIndex,
                                    MenuChoice chosen) {
    auto sheet =
        std::make_shared<GtkActionSheet>(*widgets_.sheetLayer, titles, cancelIndex, std::move(chosen));
    // The sheet layer keeps the sheet while it is shown.
    sheet->show(true);
}

void GtkBrowserChrome::showNotice(const std::string& text) {
    gtk_label_set_text(widgets_.noticeLabel, text.c_str());
    gtk_revealer_set_reveal_child(widgets_.noticeRevealer, TRUE);
    if (noticeTimer_) {
        g_source_remove(noticeTimer_);
    }
    noticeTimer_ = g_timeout_add(kNoticeMilliseconds, &GtkBrowserChrome::onNoticeTimeout, this);
}

gboolean GtkBrowserChrome::onNoticeTimeout(gpointer data) {
    auto* self = static_cast<GtkBrowserChrome*>(data);
    self->noticeTimer_ = 0;
    gtk_revealer_set_reveal_child(self->widgets_.noticeRevealer, FALSE);
    return G_SOURCE_REMOVE;
}

}  // namespace zelk
