#include "platform/gtk/GtkMapScreenView.h"

namespace zelk {

GtkMapScreenView::GtkMapScreenView(std::array<BarButton, 5> bar, GtkLabel* badge)
    : bar_(bar), badge_(badge) {}

void GtkMapScreenView::setBarTitles(const BarTitles& titles) {
    const std::optional<std::string>* texts[] = {&titles.products, &titles.stores, &titles.basket,
                                                 &titles.catalogue, &titles.more};
    for (std::size_t i = 0; i < bar_.size(); ++i) {
        const char* text = *texts[i] ? (*texts[i])->c_str() : "";
        gtk_label_set_text(bar_[i].label, text);
        gtk_accessible_update_property(GTK_ACCESSIBLE(bar_[i].button), GTK_ACCESSIBLE_PROPERTY_LABEL, text,
                                       -1);
        gtk_widget_set_tooltip_text(bar_[i].button, text);
    }
}

void GtkMapScreenView::setBasketBadge(const std::optional<std::string>& text) {
    gtk_label_set_text(badge_, text ? text->c_str() : "");
    gtk_widget_set_visible(GTK_WIDGET(badge_), text.has_value());
}

}  // namespace zelk
