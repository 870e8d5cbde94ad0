// SPDX-License-Identifier: GPL-3.0-or-later
// The window's screens and the keyboard focus: while a screen is shown over the browser screen, Tab moves
// only through the screen that is shown, and once it is gone the browser screen takes the focus back; a
// screen pushed on the locator's stack takes the focus and gives it back when it is popped.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/gtk/GtkActionSheet.h"
#include "platform/gtk/GtkNavigationContainer.h"
#include "platform/gtk/GtkNavigationPages.h"
#include "platform/gtk/GtkScreenHost.h"
#include "platform/gtk/GtkSearchFieldView.h"
#include "tests/ui/MainLoopWait.h"

namespace zelk {
namespace {

// Builds small GTK windows out of named buttons and checks where the keyboard focus lands when
// screens, menus, search mode and pushed pages come and go. A typical test waits until a widget is
// mapped, puts the focus on it, shows something over it or in its place, and then takes that away
// again. The focus is read straight after a call where the call itself has to move it, and through
// focusOnTab where the whole Tab order matters. Widgets are told apart by name, so the names
// within one window have to differ.
GtkWidget* namedButton(const char* name) {
    GtkWidget* button = gtk_button_new_with_label(name);
    gtk_widget_set_name(button, name);
    return button;
}

// The widgets that Tab gives the focus to, one press after the other, once the window has laid out what was
// just shown or hidden (newer GTK moves the focus only to widgets it has allocated).
std::vector<std::string> focusOnTab(GtkWindow* window, int presses) {
    // Two frames: the one that lays the change out has been drawn.
    int frames = 0;
    // The tick callback keeps the frame clock running even when nothing needs redrawing, so the
    // wait can't hang on an idle window. Ticks come before layout within a frame, so the first
    // tick proves nothing yet; the second can only come after the first frame was laid out.
    const guint tick = gtk_widget_add_tick_callback(
        GTK_WIDGET(window),
        [](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
            ++*static_cast<int*>(data);
            return G_SOURCE_CONTINUE;
        },
        &frames, nullptr);
    testing::runMainLoopUntil([&frames] { return frames >= 2; }, std::chrono::seconds(10));
    // The callback writes into the local counter, so it has to be gone before this function
    // returns.
    gtk_widget_remove_tick_callback(GTK_WIDGET(window), tick);
    std::vector<std::string> focused;
    for (int press = 0; press < presses; ++press) {
        // Moves the focus as the Tab key would, without a key event. Past the last widget the
        // window starts again at its first one.
        gtk_widget_child_focus(GTK_WIDGET(window), GTK_DIR_TAB_FORWARD);
        GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
        // The test's own buttons by name, the menu's by their tooltip (their full title).
        const char* tooltip = focus ? gtk_widget_get_tooltip_text(focus) : nullptr;
        // The text is copied into a string, so the result stays valid when the widgets are gone. A
        // widget without a name of its own reports its type name.
        focused.push_back(!focus ? "(none)" : tooltip ? tooltip : gtk_widget_get_name(focus));
    }
    return focused;
}

TEST(GtkScreenHost, TabStaysInThePresentedScreenAndComesBackAfterIt) {
    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    GtkWidget* layers = gtk_overlay_new();
    GtkWidget* browser = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(browser), namedButton("home"));
    GtkWidget* findStores = namedButton("find-stores");
    gtk_box_append(GTK_BOX(browser), findStores);
    gtk_overlay_set_child(GTK_OVERLAY(layers), browser);
    // The presented screen goes into a sibling layer above the browser screen. The browser's
    // buttons therefore stay in the window, and an overlay alone would not keep Tab away from
    // them.
    GtkWidget* presentationLayer = gtk_overlay_new();
    gtk_overlay_add_overlay(GTK_OVERLAY(layers), presentationLayer);
    gtk_window_set_child(window, layers);

    GtkScreenHost host(GTK_OVERLAY(presentationLayer), nullptr);
    host.registerSegue("map", [] {
        GtkWidget* map = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_box_append(GTK_BOX(map), namedButton("pin"));
        gtk_box_append(GTK_BOX(map), namedButton("products"));
        GtkScreenHost::Presentation presentation;
        presentation.widget = map;
        return presentation;
    });
    gtk_window_present(window);
    // The focus that is expected back later must first sit on a widget that is really on screen,
    // so nothing after this makes sense if the wait fails.
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return gtk_widget_get_mapped(findStores); },
                                          std::chrono::seconds(10)));
    // The second button is used, not the first: if the focus merely fell to the start of the
    // browser screen, it would be on "home" and the check after the dismissal would notice.
    gtk_widget_grab_focus(findStores);

    host.performSegueWithIdentifier("map", {});
    // Read without running the main loop in between, so the host has to move the focus within the
    // call.
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
    EXPECT_STREQ(focus ? gtk_widget_get_name(focus) : "(none)", "pin");
    // From "pin" the first press reaches "products" and the second wraps to "pin"; four presses
    // make two full rounds. A browser button in the list would mean that Tab got out of the
    // screen.
    EXPECT_EQ(focusOnTab(window, 4), (std::vector<std::string>{"products", "pin", "products", "pin"}));

    host.dismissViewControllerAnimated(false);
    focus = gtk_root_get_focus(GTK_ROOT(window));
    EXPECT_STREQ(focus ? gtk_widget_get_name(focus) : "(none)", "find-stores");
    // With the focus back on "find-stores", the last button, the first press wraps to "home" and
    // the second returns. This also shows that the browser's buttons can be reached again.
    EXPECT_EQ(focusOnTab(window, 2), (std::vector<std::string>{"home", "find-stores"}));
    gtk_window_destroy(window);
}

TEST(GtkActionSheet, TabStaysInTheMenuAndTheFocusComesBackAfterIt) {
    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    GtkWidget* layers = gtk_overlay_new();
    GtkWidget* browser = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(browser), namedButton("home"));
    GtkWidget* more = namedButton("more");
    gtk_box_append(GTK_BOX(browser), more);
    gtk_overlay_set_child(GTK_OVERLAY(layers), browser);
    // The sheet's widgets are put together by hand: the layer holds the revealer, which holds one
    // box with the items above the cancel box. That order is also the Tab order.
    GtkActionSheet::Layer sheetLayer;
    sheetLayer.layer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    sheetLayer.revealer = GTK_REVEALER(gtk_revealer_new());
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    sheetLayer.items = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
    sheetLayer.cancel = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
    gtk_box_append(GTK_BOX(buttons), GTK_WIDGET(sheetLayer.items));
    gtk_box_append(GTK_BOX(buttons), GTK_WIDGET(sheetLayer.cancel));
    gtk_revealer_set_child(sheetLayer.revealer, buttons);
    gtk_box_append(GTK_BOX(sheetLayer.layer), GTK_WIDGET(sheetLayer.revealer));
    gtk_overlay_add_overlay(GTK_OVERLAY(layers), sheetLayer.layer);
    // Done once for the layer, before a sheet uses it; the sheet below is then shown twice on the
    // same layer.
    GtkActionSheet::connectLayer(sheetLayer);
    gtk_window_set_child(window, layers);
    gtk_window_present(window);
    ASSERT_TRUE(
        testing::runMainLoopUntil([&] { return gtk_widget_get_mapped(more); }, std::chrono::seconds(10)));
    gtk_widget_grab_focus(more);

    // -1 is no button's index, so a 1 found here later can only have come from the callback.
    int chosen = -1;
    auto sheet = std::make_shared<GtkActionSheet>(sheetLayer, std::vector<std::string>{"Delivery", "Cancel"},
                                                  1, [&](int index) { chosen = index; });
    sheet->show(false);
    // The first press gives "Cancel", so showing the menu had already put the focus on "Delivery".
    EXPECT_EQ(focusOnTab(window, 3), (std::vector<std::string>{"Cancel", "Delivery", "Cancel"}));

    sheet->choose(1);
    EXPECT_EQ(chosen, 1);
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
    EXPECT_STREQ(focus ? gtk_widget_get_name(focus) : "(none)", "more");
    EXPECT_EQ(focusOnTab(window, 2), (std::vector<std::string>{"home", "more"}));

    // The menu opened from a screen that closes while the menu is up (the locator's bar): Tab stays in the
    // menu, and afterwards the browser screen has the focus.
    GtkWidget* presentationLayer = gtk_overlay_new();
    gtk_overlay_add_overlay(GTK_OVERLAY(layers), presentationLayer);
    // A newly added overlay lies on top of the earlier ones. This moves the presentation layer
    // below the menu's layer, so that the menu covers the screen it was opened from.
    gtk_widget_insert_before(presentationLayer, layers, sheetLayer.layer);
    GtkScreenHost host(GTK_OVERLAY(presentationLayer), nullptr);
    host.registerSegue("map", [] {
        GtkWidget* map = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_box_append(GTK_BOX(map), namedButton("map-more"));
        GtkScreenHost::Presentation presentation;
        presentation.widget = map;
        return presentation;
    });
    host.performSegueWithIdentifier("map", {});
    sheet->show(false);
    // The screen goes away underneath the open menu, and "map-more" with it, so the menu can't
    // hand the focus back to the screen it was opened over.
    host.dismissViewControllerAnimated(false);
    // The dismissal must not pull the focus down to the browser screen: it is still on "Delivery",
    // so the next stop is "Cancel".
    EXPECT_EQ(focusOnTab(window, 2), (std::vector<std::string>{"Cancel", "Delivery"}));
    sheet->choose(1);
    // The reverse of the order seen after the first closing: the focus now rests on "home", so the
    // first press reaches "more" and the second wraps.
    EXPECT_EQ(focusOnTab(window, 2), (std::vector<std::string>{"more", "home"}));
    gtk_window_destroy(window);
}

TEST(GtkSearchFieldView, InSearchModeTabStaysOutOfThePageUnderTheSuggestions) {
    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* decorative = namedButton("decorative-field");
    GtkWidget* searchBar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    GtkWidget* entry = gtk_search_entry_new();
    gtk_widget_set_name(entry, "entry");
    GtkWidget* cancel = namedButton("cancel");
    gtk_box_append(GTK_BOX(searchBar), entry);
    gtk_box_append(GTK_BOX(searchBar), cancel);
    GtkWidget* content = gtk_overlay_new();
    gtk_overlay_set_child(GTK_OVERLAY(content), namedButton("page"));
    GtkWidget* dim = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // The dim box covers the page only for the eye and the pointer. Tab would still reach the
    // page's button unless the search field takes it out of the focus order.
    gtk_overlay_add_overlay(GTK_OVERLAY(content), dim);
    gtk_box_append(GTK_BOX(column), decorative);
    gtk_box_append(GTK_BOX(column), searchBar);
    gtk_box_append(GTK_BOX(column), content);
    gtk_window_set_child(window, column);
    GtkSearchFieldView field(GtkSearchFieldView::Widgets{
        .decorativeField = GTK_BUTTON(decorative),
        .decorativePlaceholder = GTK_LABEL(gtk_label_new("")),
        .decorativeArea = {decorative},
        .searchBar = searchBar,
        .entry = GTK_SEARCH_ENTRY(entry),
        .cancelButton = GTK_BUTTON(cancel),
        .dim = dim,
    });
    gtk_window_present(window);
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return gtk_widget_get_mapped(decorative); },
                                          std::chrono::seconds(10)));

    field.setSearchModeShown(true);
    field.focusEditableField();
    // The search bar has two stops, the entry and "cancel", so four presses run past its end and
    // would meet "page" if it were open. Only its absence is checked, because inside a search
    // entry the focus sits on an inner text widget that doesn't carry the name "entry".
    for (const std::string& focused : focusOnTab(window, 4)) {
        EXPECT_NE(focused, "page");
    }
    field.setSearchModeShown(false);
    const std::vector<std::string> afterwards = focusOnTab(window, 2);
    // Looks for "page" anywhere in the two presses, so the test doesn't fix where the focus starts
    // after search mode.
    EXPECT_NE(std::find(afterwards.begin(), afterwards.end(), "page"), afterwards.end());
    gtk_window_destroy(window);
}

// As on the map: the detail screen is opened from a callout, which closes while the detail screen is up.
TEST(GtkNavigationContainer, APushedPageGivesTheFocusBackToWhereItCameFrom) {
    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    GtkWidget* stack = gtk_stack_new();
    GtkWidget* map = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(map), namedButton("zoom-in"));
    GtkWidget* pin = namedButton("pin");
    gtk_box_append(GTK_BOX(map), pin);
    GtkWidget* callout = gtk_popover_new();
    // An autohiding popover closes by itself when the user turns elsewhere; here the test decides
    // when the callout closes.
    gtk_popover_set_autohide(GTK_POPOVER(callout), FALSE);
    GtkWidget* detailButton = namedButton("detail-button");
    gtk_popover_set_child(GTK_POPOVER(callout), detailButton);
    // The callout is a child of "pin" in the widget tree, which makes "pin" the nearest place left
    // for the focus once the callout is closed.
    gtk_widget_set_parent(callout, pin);
    gtk_stack_add_child(GTK_STACK(stack), map);
    gtk_window_set_child(window, stack);

    // This overlay is never put into a window, so the test holds the reference itself and drops it
    // at the end.
    GtkWidget* layer = g_object_ref_sink(gtk_overlay_new());
    GtkScreenHost presenter(GTK_OVERLAY(layer), nullptr);
    GtkNavigationContainer navigation(GTK_STACK(stack), presenter);
    ViewController mapScreen;
    ViewController detailScreen;
    navigation.setRoot(mapScreen, map);
    navigation.registerSegue("detail", [&] {
        GtkWidget* detail = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_box_append(GTK_BOX(detail), namedButton("back"));
        GtkNavigationContainer::Page page;
        // The page only points to the controller, which belongs to the test.
        page.screen = &detailScreen;
        page.widget = detail;
        return page;
    });
    gtk_window_present(window);
    gtk_popover_popup(GTK_POPOVER(callout));
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return gtk_widget_get_mapped(detailButton); },
                                          std::chrono::seconds(10)));
    gtk_widget_grab_focus(detailButton);

    navigation.performSegueWithIdentifier("detail", {});
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
    EXPECT_STREQ(focus ? gtk_widget_get_name(focus) : "(none)", "back");
    gtk_popover_popdown(GTK_POPOVER(callout));

    navigation.popViewControllerAnimated(false);
    focus = gtk_root_get_focus(GTK_ROOT(window));
    // "detail-button" went away with its callout, and "zoom-in" would be merely the first button
    // of the page; the focus has to land on the widget the callout hangs from.
    EXPECT_STREQ(focus ? gtk_widget_get_name(focus) : "(none)", "pin");
    // A button doesn't release a popover attached with gtk_widget_set_parent, so it has to be
    // detached before its parent is destroyed.
    gtk_widget_unparent(callout);
    gtk_window_destroy(window);
    g_object_unref(layer);
}

// On navigation pages: the pushed page takes the focus; leaving it by the view's own means (its back button,
// Escape) tells the page's owner and gives the focus back to where it was on the page below.
TEST(GtkNavigationPages, APageLeftByTheUserSaysSoAndTheFocusComesBack) {
    if (!GtkNavigationPages::available()) {
        GTEST_SKIP() << "this libadwaita has no navigation pages";
    }
    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    // The label can't take the focus, so the button is the only stop of the layout. It has to stay
    // the last child, since the test fetches it that way.
    auto layout = [](const char* button) {
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_box_append(GTK_BOX(box), gtk_label_new("bar"));
        gtk_box_append(GTK_BOX(box), namedButton(button));
        return box;
    };
    GtkWidget* shop = layout("find-stores");
    GtkNavigationPages pages(shop, "Shop");
    gtk_window_set_child(window, pages.widget());
    gtk_window_present(window);
    GtkWidget* findStores = gtk_widget_get_last_child(shop);
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return gtk_widget_get_mapped(findStores); }));
    gtk_widget_grab_focus(findStores);

    int left = 0;
    GtkWidget* map = layout("pin");
    pages.push(map, GTK_LABEL(gtk_label_new("Stores")), [&left] { ++left; });
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
    EXPECT_STREQ(focus ? gtk_widget_get_name(focus) : "(none)", "pin");
    EXPECT_TRUE(pages.holds(map));

    // Runs the view's own pop action, without a call to pop(). The callback may come only after a
    // transition, hence the wait for the count.
    gtk_widget_activate_action(pages.widget(), "navigation.pop", nullptr);
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return left == 1; }));
    focus = gtk_root_get_focus(GTK_ROOT(window));
    EXPECT_STREQ(focus ? gtk_widget_get_name(focus) : "(none)", "find-stores");
    EXPECT_FALSE(pages.holds(map));

    // Taken away by its screen, a page does not count as left by the user.
    GtkWidget* again = layout("pin-again");
    pages.push(again, nullptr, [&left] { ++left; });
    pages.pop(again);
    // The counter stays at 1 from the first page; had pop() run the callback of the second page,
    // it would be 2.
    EXPECT_EQ(left, 1);
    EXPECT_FALSE(pages.holds(again));
    gtk_window_destroy(window);
}

}  // namespace
}  // namespace zelk
