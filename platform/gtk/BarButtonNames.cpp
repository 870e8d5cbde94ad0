// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/BarButtonNames.h"

#include "platform/Translation.h"

namespace zelk {

namespace {

constexpr const char* kDefaultNames[5] = {N_("Products"), N_("Stores"), N_("Basket"), N_("Catalogue"),
                                          N_("More")};
constexpr int kBasket = 2;

}  // namespace

std::string BarButtonNames::name(int index, const std::optional<std::string>& caption) {
    if (caption && !caption->empty()) {
        return *caption;
    }
    return index >= 0 && index < 5 ? _(kDefaultNames[index]) : "";
}

std::string BarButtonNames::basketName(const std::optional<std::string>& caption, std::optional<int> count) {
    const std::string basket = name(kBasket, caption);
    if (!count) {
        return basket;
    }
    // Translators: the basket button's name for screen readers; %s is the shop's label for the basket, %d the
    // number of items in it.
    const char* format = pluralForm("%s, %d item", "%s, %d items", static_cast<unsigned long>(*count));
    g_autofree char* named = g_strdup_printf(format, basket.c_str(), *count);
    return named;
}

void BarButtonNames::apply(GtkWidget* button, const std::string& name) {
    gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(), -1);
}

}  // namespace zelk
