#include "platform/gtk/GtkMapScreenView.h"

#include <cstdlib>

#include "platform/gtk/BarButtonNames.h"

namespace zelk {

namespace {

constexpr std::size_t kBasket = 2;

// The badge's text is the count's decimal text.
std::optional<int> countOf(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const long count = std::strtol(text->c_str(), &end, 10);
    return *end == '\0' ? std::optional<int>(static_cast<int>(count)) : std::nullopt;
}

}  // namespace

GtkMapScreenView::GtkMapScreenView(std::array<BarButton, 5> bar, GtkLabel* badge) : bar_(bar), badge_(badge) {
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
        gtk_widget_set_tooltip_text(bar_[i].button, BarButtonNames::name(index, *texts[i]).c_str());
    }
    basketCaption_ = titles.basket;
}

void GtkMapScreenView::setBasketBadge(const std::optional<std::string>& text) {
    gtk_label_set_text(badge_, text ? text->c_str() : "");
    gtk_widget_set_visible(GTK_WIDGET(badge_), text.has_value());
    badgeCount_ = countOf(text);
    BarButtonNames::apply(bar_[kBasket].button, BarButtonNames::basketName(basketCaption_, badgeCount_));
}

}  // namespace zelk
