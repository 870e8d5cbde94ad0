// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

#include <array>

#include "platform/MapScreenView.h"

namespace zelk {

// The map screen's bar on the layout's widgets: each label names its button for assistive technologies;
// the badge is a label the layout places over the basket button.
class GtkMapScreenView : public MapScreenView {
  public:
    struct BarButton {
        GtkLabel* label = nullptr;
        GtkWidget* button = nullptr;
    };
    // In the order products, stores, basket, catalogue, more.
    GtkMapScreenView(std::array<BarButton, 5> bar, GtkLabel* badge, GtkListBox* nearestList,
                     GtkWidget* centreOnUserButton);

    void setBarTitles(const BarTitles& titles) override;
    void setBasketBadge(const std::optional<std::string>& text) override;
    void showNearestStores(const std::vector<NearestStore>& stores) override;
    void setCanCentreOnUser(bool can) override;

  private:
    std::array<BarButton, 5> bar_;
    GtkLabel* badge_;
    GtkListBox* nearestList_;
    GtkWidget* centreOnUserButton_;
    // The basket button's name is made of both.
    std::optional<std::string> basketCaption_;
    std::optional<int> badgeCount_;
};

}  // namespace zelk
