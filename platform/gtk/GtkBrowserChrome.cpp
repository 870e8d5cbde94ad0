// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/GtkBrowserChrome.h"

#include <string>

#include "platform/gtk/BarButtonNames.h"

namespace zelk {

namespace {

constexpr int kBasket = 2;

}  // namespace

GtkBrowserChrome::GtkBrowserChrome(Widgets widgets) : widgets_(widgets) {
    gtk_widget_set_visible(GTK_WIDGET(widgets_.badge), FALSE);
    // The count is part of the basket button's name: the badge is no node of its own for screen readers.
    gtk_accessible_update_state(GTK_ACCESSIBLE(widgets_.badge), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

GtkBrowserChrome::~GtkBrowserChrome() {
    if (noticeTimer_) {
        g_source_remove(noticeTimer_);
    }
    if (noticeHiding_) {
        g_source_remove(noticeHiding_);
    }
}

void GtkBrowserChrome::setBarTitles(const BarTitles& titles) {
    const std::optional<std::string>* captions[5] = {&titles.products, &titles.stores, &titles.basket,
                                                     &titles.catalogue, &titles.more};
    for (int index = 0; index < 5; ++index) {
        const std::string caption = captions[index]->value_or("");
        gtk_label_set_text(widgets_.barLabels[index], caption.c_str());
        BarButtonNames::apply(widgets_.barButtons[index],
                              index == kBasket ? BarButtonNames::basketName(caption, badgeCount_)
                                               : BarButtonNames::name(index, caption));
    }
    basketCaption_ = titles.basket;
}

void GtkBrowserChrome::setBadgeCount(std::optional<int> count) {
    if (count) {
        const std::string text = std::to_string(*count);
        gtk_label_set_text(widgets_.badge, text.c_str());
    }
    gtk_widget_set_visible(GTK_WIDGET(widgets_.badge), count.has_value());
    [[maybe_unused]] const bool changed = count != badgeCount_;
    badgeCount_ = count;
    const std::string name = BarButtonNames::basketName(basketCaption_, count);
    BarButtonNames::apply(widgets_.barButtons[kBasket], name);
#if GTK_CHECK_VERSION(4, 14, 0)
    // A screen reader says the new count wherever its focus is, as the badge shows it at a glance. GTK 4.8
    // (Debian 12) has no announcements: there the count is only in the button's name.
    if (changed) {
        gtk_accessible_announce(GTK_ACCESSIBLE(widgets_.barButtons[kBasket]), name.c_str(),
                                GTK_ACCESSIBLE_ANNOUNCEMENT_PRIORITY_MEDIUM);
    }
#endif
}

void GtkBrowserChrome::setNoConnectionTexts(const std::optional<std::string>& heading,
                                            const std::optional<std::string>& text) {
    adw_status_page_set_title(widgets_.noConnectionView, heading.value_or("").c_str());
    // The page reads its description as markup; the shop's text is shown as it is.
    g_autofree char* description = g_markup_escape_text(text.value_or("").c_str(), -1);
    adw_status_page_set_description(widgets_.noConnectionView, description);
}

void GtkBrowserChrome::showNoConnection() {
    gtk_widget_set_visible(widgets_.webView, FALSE);
    gtk_widget_set_visible(GTK_WIDGET(widgets_.noConnectionView), TRUE);
}

void GtkBrowserChrome::hideNoConnection() {
    gtk_widget_set_visible(widgets_.webView, TRUE);
    gtk_widget_set_visible(GTK_WIDGET(widgets_.noConnectionView), FALSE);
}

void GtkBrowserChrome::showMoreMenu(const std::vector<std::string>& titles, int cancelIndex,
                                    MenuChoice chosen) {
    auto sheet =
        std::make_shared<GtkActionSheet>(*widgets_.sheetLayer, titles, cancelIndex, std::move(chosen));
    // The sheet layer keeps the sheet while it is shown.
    sheet->show(true);
}

void GtkBrowserChrome::showNotice(const std::string& text) {
    if (noticeHiding_) {
        g_source_remove(noticeHiding_);
        noticeHiding_ = 0;
    }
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
    // Once it has slid out, a notice that has gone is gone for screen readers too.
    self->noticeHiding_ =
        g_timeout_add(gtk_revealer_get_transition_duration(self->widgets_.noticeRevealer) + 50,
                      &GtkBrowserChrome::onNoticeHidden, self);
    return G_SOURCE_REMOVE;
}

gboolean GtkBrowserChrome::onNoticeHidden(gpointer data) {
    auto* self = static_cast<GtkBrowserChrome*>(data);
    self->noticeHiding_ = 0;
    gtk_label_set_text(self->widgets_.noticeLabel, "");
    return G_SOURCE_REMOVE;
}

}  // namespace zelk
