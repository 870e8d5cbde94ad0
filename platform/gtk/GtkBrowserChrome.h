// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <adwaita.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/BrowserChrome.h"
#include "platform/gtk/GtkActionSheet.h"

namespace zelk {

// The browser screen's chrome on the widgets of the window's layout, which places them: the bar's
// captions (each also the accessible name of its button), the badge on the basket button, the
// no-connection view in the web view's place, the more menu on the window's sheet layer and a
// notice that slides in at the bottom and goes by itself.
class GtkBrowserChrome : public BrowserChrome {
  public:
    static constexpr guint kNoticeMilliseconds = 4000;

    struct Widgets {
        // Products, stores, basket, catalogue, more: the caption and the button it names.
        GtkLabel* barLabels[5] = {};
        GtkWidget* barButtons[5] = {};
        GtkLabel* badge = nullptr;
        GtkWidget* webView = nullptr;
        // Its title is the heading, its description the text.
        AdwStatusPage* noConnectionView = nullptr;
        GtkActionSheet::Layer* sheetLayer = nullptr;
        GtkRevealer* noticeRevealer = nullptr;
        GtkLabel* noticeLabel = nullptr;
    };

    explicit GtkBrowserChrome(Widgets widgets);
    ~GtkBrowserChrome() override;
    GtkBrowserChrome(const GtkBrowserChrome&) = delete;
    GtkBrowserChrome& operator=(const GtkBrowserChrome&) = delete;

    void setBarTitles(const BarTitles& titles) override;
    void setBadgeCount(std::optional<int> count) override;
    void setNoConnectionTexts(const std::optional<std::string>& heading,
                              const std::optional<std::string>& text) override;
    void showNoConnection() override;
    void hideNoConnection() override;
    void showMoreMenu(const std::vector<std::string>& titles, int cancelIndex, MenuChoice chosen) override;
    void showNotice(const std::string& text) override;

  private:
    static gboolean onNoticeTimeout(gpointer data);
    static gboolean onNoticeHidden(gpointer data);

    Widgets widgets_;
    guint noticeTimer_ = 0;
    guint noticeHiding_ = 0;
    // The basket button's name is made of both.
    std::optional<std::string> basketCaption_;
    std::optional<int> badgeCount_;
};

}  // namespace zelk
