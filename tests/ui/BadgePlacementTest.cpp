// SPDX-License-Identifier: GPL-3.0-or-later
// The basket badge on the window's layout at a phone's widths: whatever the count, its left edge stays on
// the basket button's middle, and it never reaches the next button's icon (a long count is cut short).

#include <adwaita.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <string>

#include "platform/gtk/GtkBadgePlacement.h"
#include "tests/ui/MainLoopWait.h"
#include "tests/ui/WindowLayout.h"

namespace zelk {
namespace {

// Measures the badge against its neighbours in a real window, with all boxes converted to the
// window's coordinates so that they can be compared. The test loads the layout and the style
// sheet, attaches the placement to the overlay, and then goes through each pairing of window width
// and count. After a change it lets the main loop run before measuring, since GTK lays widgets out
// later, not in the setter.
graphene_rect_t boundsIn(GtkWidget* widget, GtkWidget* window) {
    graphene_rect_t bounds;
    EXPECT_TRUE(gtk_widget_compute_bounds(widget, window, &bounds));
    return bounds;
}

TEST(BadgePlacement, LeftEdgeOnTheButtonsMiddleForAnyCount) {
    std::string error;
    g_autoptr(GtkBuilder) builder = testing::loadWindowLayout(error);
    ASSERT_NE(builder, nullptr) << error;
    auto* window = GTK_WINDOW(gtk_builder_get_object(builder, "window"));
    g_autoptr(GtkCssProvider) style = gtk_css_provider_new();
    gtk_css_provider_load_from_path(style, ZELK_APP_RESOURCES "/style.css");
    gtk_style_context_add_provider_for_display(gtk_widget_get_display(GTK_WIDGET(window)),
                                               GTK_STYLE_PROVIDER(style),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    auto* badge = GTK_LABEL(gtk_builder_get_object(builder, "basket_badge"));
    GtkBadgePlacement::attach(GTK_OVERLAY(gtk_builder_get_object(builder, "basket_button_layer")), badge);
    auto* basket = GTK_WIDGET(gtk_builder_get_object(builder, "basket_button"));
    auto* catalogue = GTK_WIDGET(gtk_builder_get_object(builder, "catalogue_button"));
    // Made visible here so that the badge takes part in the layout and has bounds to measure.
    gtk_widget_set_visible(GTK_WIDGET(badge), TRUE);
    gtk_window_present(window);

    for (const int width : {360, 390}) {
        gtk_window_set_default_size(window, width, 844);
        for (const char* count : {"7", "123", "1234", "1234567890"}) {
            gtk_label_set_text(badge, count);
            // The condition never holds, so the loop gets the whole 200 ms to resize the window
            // and lay out the new text.
            testing::runMainLoopUntil([] { return false; }, std::chrono::milliseconds(200));
            const std::string which = std::to_string(width) + " px, " + count;
            const graphene_rect_t button = boundsIn(basket, GTK_WIDGET(window));
            ASSERT_GT(button.size.width, 0) << which;
            // The button has to lie within the requested width, give or take a pixel; a window
            // that stayed wider would not be testing a phone's layout.
            ASSERT_LT(button.origin.x + button.size.width, width + 1) << which;
            const graphene_rect_t shown = boundsIn(GTK_WIDGET(badge), GTK_WIDGET(window));
            const float middle = button.origin.x + button.size.width / 2;
            EXPECT_NEAR(shown.origin.x, middle, 1.0) << which;
            EXPECT_NEAR(shown.origin.y, button.origin.y, 1.0) << which;
            // The catalogue button's icon (24 pixels) stands in its middle.
            const graphene_rect_t next = boundsIn(catalogue, GTK_WIDGET(window));
            // Half of 24 is 12: a button at x 100 and 80 wide has its middle at 140 and its icon's
            // left edge at 128, which the badge may touch but not pass.
            const float icon = next.origin.x + next.size.width / 2 - 12;
            EXPECT_LE(shown.origin.x + shown.size.width, icon) << which;
            // Short counts are shown whole.
            if (std::string(count).size() <= 4) {
                EXPECT_FALSE(pango_layout_is_ellipsized(gtk_label_get_layout(badge))) << which;
            }
        }
    }
    // The provider was added to the display, not to the window, so it would go on styling the
    // windows of later tests in this process.
    gtk_style_context_remove_provider_for_display(gtk_widget_get_display(GTK_WIDGET(window)),
                                                  GTK_STYLE_PROVIDER(style));
}

}  // namespace
}  // namespace zelk
