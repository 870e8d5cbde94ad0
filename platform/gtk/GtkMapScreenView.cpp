// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/GtkMapScreenView.h"

#include <cstdlib>
#include <string>

#include "platform/Translation.h"
#include "platform/gtk/BarButtonNames.h"

namespace zelk {

namespace {

// Shows the map screen's state on widgets that the layout built: bar captions, basket badge,
// nearest stores and the centring button. Caption and badge arrive in separate calls but make up
// one accessible name for the basket button, so each setter keeps its half and builds the name
// again from both. The list of stores is rebuilt whole on each call.
constexpr std::size_t kBasket = 2;

// The badge's text is the count's decimal text.
std::optional<int> countOf(const std::optional<std::string>& text) {
    // No count comes from a missing or empty text, nor from one with anything after the digits:
    // "12" gives 12, while "9+" stops at the plus sign and gives none.
    if (!text || text->empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const long count = std::strtol(text->c_str(), &end, 10);
    return *end == '\0' ? std::optional<int>(static_cast<int>(count)) : std::nullopt;
}

// A text of a row whose accessible name says it all already: not a second object to assistive technologies.
GtkWidget* rowText(const char* text, const char* cssClass) {
    GtkWidget* label = GTK_WIDGET(g_object_new(GTK_TYPE_LABEL, "label", text, "accessible-role",
                                               GTK_ACCESSIBLE_ROLE_PRESENTATION, nullptr));
    gtk_widget_add_css_class(label, cssClass);
    return label;
}

}  // namespace

GtkMapScreenView::GtkMapScreenView(std::array<BarButton, 5> bar, GtkLabel* badge, GtkListBox* nearestList,
                                   GtkWidget* centreOnUserButton)
    : bar_(bar), badge_(badge), nearestList_(nearestList), centreOnUserButton_(centreOnUserButton) {
    // The badge stays out of the accessibility tree, because the basket button's own name already
    // carries the count.
    gtk_accessible_update_state(GTK_ACCESSIBLE(badge_), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

void GtkMapScreenView::setBarTitles(const BarTitles& titles) {
    const std::optional<std::string>* texts[] = {&titles.products, &titles.stores, &titles.basket,
                                                 &titles.catalogue, &titles.more};
    for (std::size_t i = 0; i < bar_.size(); ++i) {
        const char* text = *texts[i] ? (*texts[i])->c_str() : "";
        gtk_label_set_text(bar_[i].label, text);
        const int index = static_cast<int>(i);
        BarButtonNames::apply(bar_[i].button, i == kBasket
                                                  ? BarButtonNames::basketName(*texts[i], badgeCount_)
                                                  : BarButtonNames::name(index, *texts[i]));
        // The tooltip takes the plain name, for the basket too, so that it does not go stale when
        // setBasketBadge changes the count.
        gtk_widget_set_tooltip_text(bar_[i].button, BarButtonNames::name(index, *texts[i]).c_str());
    }
    // Kept for setBasketBadge, which is given the count alone and has to name the button again
    // with both.
    basketCaption_ = titles.basket;
}

void GtkMapScreenView::setBasketBadge(const std::optional<std::string>& text) {
    gtk_label_set_text(badge_, text ? text->c_str() : "");
    gtk_widget_set_visible(GTK_WIDGET(badge_), text.has_value());
    badgeCount_ = countOf(text);
    BarButtonNames::apply(bar_[kBasket].button, BarButtonNames::basketName(basketCaption_, badgeCount_));
}

void GtkMapScreenView::showNearestStores(const std::vector<NearestStore>& stores) {
    // Each removal makes the next row the first child, so the loop ends when the list is empty.
    while (GtkWidget* row = gtk_widget_get_first_child(GTK_WIDGET(nearestList_))) {
        gtk_list_box_remove(nearestList_, row);
    }
    for (const NearestStore& store : stores) {
        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
        GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
        gtk_widget_set_hexpand(texts, TRUE);
        // A store with nothing to name it by is listed as a store, as its pin is.
        const std::string shownTitle = store.title.empty() ? std::string(_("Store")) : store.title;
        GtkWidget* title = rowText(shownTitle.c_str(), "nearest-title");
        gtk_label_set_xalign(GTK_LABEL(title), 0);
        gtk_label_set_ellipsize(GTK_LABEL(title), PANGO_ELLIPSIZE_END);
        gtk_box_append(GTK_BOX(texts), title);
        if (store.status) {
            GtkWidget* status = rowText(store.status->c_str(), "nearest-status");
            gtk_label_set_xalign(GTK_LABEL(status), 0);
            gtk_box_append(GTK_BOX(texts), status);
        }
        gtk_box_append(GTK_BOX(row), texts);
        gtk_box_append(GTK_BOX(row), rowText(store.distance.c_str(), "nearest-distance"));
        gtk_list_box_append(nearestList_, row);
        // The list box wraps a child that is no GtkListBoxRow in one of its own. That wrapper
        // takes the focus, so it carries the name, such as "Store, 1.2 km, Open"; the labels
        // inside are presentation only.
        GtkWidget* listRow = gtk_widget_get_parent(row);
        const std::string name =
            shownTitle + ", " + store.distance + (store.status ? ", " + *store.status : std::string());
        gtk_accessible_update_property(GTK_ACCESSIBLE(listRow), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(),
                                       -1);
    }
}

void GtkMapScreenView::setCanCentreOnUser(bool can) {
    gtk_widget_set_sensitive(centreOnUserButton_, can);
}

}  // namespace zelk
