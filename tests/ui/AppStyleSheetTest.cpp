// SPDX-License-Identifier: GPL-3.0-or-later
// The app's style sheets as GTK reads them. GTK drops a rule it cannot read with no more than a warning on
// standard error, and an unclosed block takes every rule after it along, so a slip shows only as widgets
// that quietly lose their looks.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace zelk {
namespace {

void recordParsingError(GtkCssProvider*, GtkCssSection* section, GError* error, gpointer data) {
    g_autofree char* where = gtk_css_section_to_string(section);
    static_cast<std::vector<std::string>*>(data)->push_back(std::string(where) + ": " + error->message);
}

TEST(AppStyleSheet, EverySheetReadsWithoutErrorsOrWarnings) {
    for (const char* name : {"style.css", "style-dark.css"}) {
        g_autoptr(GtkCssProvider) provider = gtk_css_provider_new();
        std::vector<std::string> problems;
        g_signal_connect(provider, "parsing-error", G_CALLBACK(recordParsingError), &problems);
        gtk_css_provider_load_from_path(provider, (std::string(ZELK_APP_RESOURCES) + "/" + name).c_str());
        EXPECT_EQ(problems, std::vector<std::string>{}) << name;
    }
}

}  // namespace
}  // namespace zelk
