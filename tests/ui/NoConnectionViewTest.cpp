// SPDX-License-Identifier: GPL-3.0-or-later
// The no-connection view of the window's layout as the browser screen's chrome fills it: the shop's
// heading and text appear as they are written, and an absent one leaves its line empty.

#include <adwaita.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "platform/gtk/GtkBrowserChrome.h"
#include "tests/ui/WindowLayout.h"

namespace zelk {
namespace {

// The first label below the widget that has the style class.
GtkLabel* labelWithClass(GtkWidget* widget, const char* styleClass) {
    if (GTK_IS_LABEL(widget) && gtk_widget_has_css_class(widget, styleClass)) {
        return GTK_LABEL(widget);
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        if (GtkLabel* found = labelWithClass(child, styleClass)) {
            return found;
        }
    }
    return nullptr;
}

TEST(NoConnectionView, ShowsTheShopsTextsAsWrittenAndClearsAnAbsentOne) {
    std::string error;
    g_autoptr(GtkBuilder) builder = testing::loadWindowLayout(error);
    ASSERT_NE(builder, nullptr) << error;
    auto object = [&](const char* id) { return gtk_builder_get_object(builder, id); };

    GtkBrowserChrome::Widgets widgets;
    widgets.badge = GTK_LABEL(object("basket_badge"));
    widgets.webView = GTK_WIDGET(object("web_view"));
    widgets.noConnectionView = ADW_STATUS_PAGE(object("no_connection_view"));
    GtkBrowserChrome chrome(widgets);
    GtkWidget* view = GTK_WIDGET(widgets.noConnectionView);
    GtkLabel* heading = labelWithClass(view, "title");
    GtkLabel* text = labelWithClass(view, "description");
    ASSERT_NE(heading, nullptr);
    ASSERT_NE(text, nullptr);

    struct Case {
        std::optional<std::string> heading;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"Ingen anslutning", "Kontrollera anslutningen och försök igen."},
        // Characters that mean something in markup are the shop's text, not markup.
        {"Fish & <chips>", "Tap \"Try again\" & <b>wait</b> a moment."},
        {std::nullopt, std::nullopt},
        {"Keine Verbindung", std::nullopt},
    };
    for (const Case& item : cases) {
        chrome.setNoConnectionTexts(item.heading, item.text);
        EXPECT_EQ(gtk_label_get_text(heading), item.heading.value_or(""));
        EXPECT_EQ(gtk_label_get_text(text), item.text.value_or(""));
        // An empty line takes no room.
        EXPECT_EQ(gtk_widget_get_visible(GTK_WIDGET(heading)), item.heading.has_value());
        EXPECT_EQ(gtk_widget_get_visible(GTK_WIDGET(text)), item.text.has_value());
    }

    chrome.showNoConnection();
    EXPECT_TRUE(gtk_widget_get_visible(view));
    EXPECT_FALSE(gtk_widget_get_visible(widgets.webView));
    chrome.hideNoConnection();
    EXPECT_FALSE(gtk_widget_get_visible(view));
    EXPECT_TRUE(gtk_widget_get_visible(widgets.webView));
    gtk_window_destroy(GTK_WINDOW(object("window")));
}

}  // namespace
}  // namespace zelk
