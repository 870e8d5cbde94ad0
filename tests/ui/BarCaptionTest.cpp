// SPDX-License-Identifier: GPL-3.0-or-later
// The bottom bar's captions as the window's layout sets them up, at a phone's width: a caption may take two
// lines, but a word that fits on a line is never broken inside.

#include <adwaita.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <shumate/shumate.h>
#include <webkit/webkit.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/ui/MainLoopWait.h"
#include "tests/ui/WindowLayout.h"

namespace zelk {
namespace {

// The caption's lines as the label lays them out.
std::vector<std::string> captionLines(GtkLabel* label) {
    PangoLayout* layout = gtk_label_get_layout(label);
    const std::string text = pango_layout_get_text(layout);
    std::vector<std::string> lines;
    for (GSList* line = pango_layout_get_lines_readonly(layout); line != nullptr; line = line->next) {
        auto* layoutLine = static_cast<PangoLayoutLine*>(line->data);
        lines.push_back(text.substr(layoutLine->start_index, layoutLine->length));
    }
    return lines;
}

// Lays out the bar of the layout's window at a phone's width with the shop's Swedish captions, and checks
// the lines of each caption. prefix names the layout's caption labels ("" or "map_").
void expectCaptionLines(GtkBuilder* builder, GtkWindow* window, const std::string& prefix) {
    g_autoptr(GtkCssProvider) style = gtk_css_provider_new();
    gtk_css_provider_load_from_path(style, ZELK_APP_RESOURCES "/style.css");
    gtk_style_context_add_provider_for_display(gtk_widget_get_display(GTK_WIDGET(window)),
                                               GTK_STYLE_PROVIDER(style),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_window_set_default_size(window, 390, 844);

    struct Case {
        const char* label;
        const char* caption;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"products_label", "Produkter", {"Produkter"}},
        {"stores_label", "Hitta varuhus", {"Hitta ", "varuhus"}},
        {"basket_label", "Varukorg", {"Varukorg"}},
        {"catalogue_label", "Katalog", {"Katalog"}},
        {"more_label", "Mer", {"Mer"}},
    };
    auto label = [&](const char* name) {
        return GTK_LABEL(gtk_builder_get_object(builder, (prefix + name).c_str()));
    };
    gtk_window_present(window);
    auto* lastLabel = GTK_WIDGET(label("more_label"));
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return gtk_widget_get_width(lastLabel) > 0; },
                                          std::chrono::seconds(10)));
    // The shop's captions come once the window is up, as the settings do.
    for (const Case& item : cases) {
        gtk_label_set_text(label(item.label), item.caption);
    }
    testing::runMainLoopUntil([] { return false; }, std::chrono::milliseconds(300));

    for (const Case& item : cases) {
        EXPECT_EQ(captionLines(label(item.label)), item.lines) << prefix << item.label;
    }
    gtk_style_context_remove_provider_for_display(gtk_widget_get_display(GTK_WIDGET(window)),
                                                  GTK_STYLE_PROVIDER(style));
}

TEST(BarCaptions, WordsThatFitAreNotBrokenAcrossLines) {
    // The app's look: libadwaita's style sheet under the app's own.
    std::string error;
    g_autoptr(GtkBuilder) builder = testing::loadWindowLayout(error);
    ASSERT_NE(builder, nullptr) << error;
    auto* window = GTK_WINDOW(gtk_builder_get_object(builder, "window"));
    expectCaptionLines(builder, window, "");
    gtk_window_destroy(window);
}

TEST(BarCaptions, TheStoreMapsBarBreaksItsCaptionsAsTheBrowserScreensDoes) {
    adw_init();
    g_type_ensure(SHUMATE_TYPE_SIMPLE_MAP);
    g_autoptr(GtkBuilder) builder = gtk_builder_new();
    g_autoptr(GError) error = nullptr;
    ASSERT_TRUE(gtk_builder_add_from_file(builder, ZELK_APP_RESOURCES "/store-locator.ui", &error))
        << error->message;
    auto* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_child(window, GTK_WIDGET(gtk_builder_get_object(builder, "store_locator_stack")));
    expectCaptionLines(builder, window, "map_");
    gtk_window_destroy(window);
}

}  // namespace
}  // namespace zelk
