// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/GtkNavigationPages.h"

#include <adwaita.h>

#include <algorithm>

// The one place that knows which libadwaita has navigation pages and toolbar views.
#if ADW_CHECK_VERSION(1, 4, 0)
#define ZELK_HAVE_NAVIGATION_PAGES 1
#else
#define ZELK_HAVE_NAVIGATION_PAGES 0
#endif

namespace zelk {

#if ZELK_HAVE_NAVIGATION_PAGES

namespace {

constexpr const char* kTopBarKey = "zelk-top-bar";

GtkWidget* takeChild(GtkBox* box, GtkWidget* child) {
    g_object_ref(child);
    gtk_box_remove(box, child);
    return child;
}

// The layout's header bar, content and bottom bar on a toolbar view, which stays the layout's only child:
// the layout keeps its style classes and key handlers for the page.
void layOnToolbarView(GtkWidget* layout) {
    GtkBox* box = GTK_BOX(layout);
    GtkWidget* first = gtk_widget_get_first_child(layout);
    GtkWidget* last = gtk_widget_get_last_child(layout);
    if (first == nullptr) {
        return;
    }
    AdwToolbarView* toolbar = ADW_TOOLBAR_VIEW(adw_toolbar_view_new());
    GtkWidget* bottom =
        last != first && gtk_widget_has_css_class(last, "button-bar") ? takeChild(box, last) : nullptr;
    GtkWidget* top = takeChild(box, first);
    GtkWidget* content = gtk_widget_get_first_child(layout);
    if (content != nullptr) {
        content = takeChild(box, content);
    }
    adw_toolbar_view_add_top_bar(toolbar, top);
    // The bar lives as long as the layout that holds the toolbar view.
    g_object_set_data(G_OBJECT(layout), kTopBarKey, top);
    // The bars keep the brand's colours edge to edge, with the line of a raised bar under the header.
    adw_toolbar_view_set_top_bar_style(toolbar, ADW_TOOLBAR_RAISED);
    g_object_unref(top);
    if (content != nullptr) {
        adw_toolbar_view_set_content(toolbar, content);
        g_object_unref(content);
    }
    if (bottom != nullptr) {
        adw_toolbar_view_add_bottom_bar(toolbar, bottom);
        adw_toolbar_view_set_bottom_bar_style(toolbar, ADW_TOOLBAR_RAISED);
        g_object_unref(bottom);
    }
    gtk_widget_set_vexpand(GTK_WIDGET(toolbar), TRUE);
    gtk_box_append(box, GTK_WIDGET(toolbar));
}

GtkWidget* pageFor(GtkWidget* layout, const char* title, bool onToolbarView) {
    if (GtkWidget* parent = gtk_widget_get_parent(layout)) {
        // Out of the place the layout file gave it (the window, a stack).
        g_object_ref(layout);
        if (GTK_IS_STACK(parent)) {
            gtk_stack_remove(GTK_STACK(parent), layout);
        } else if (GTK_IS_BOX(parent)) {
            gtk_box_remove(GTK_BOX(parent), layout);
        } else if (GTK_IS_OVERLAY(parent)) {
            gtk_overlay_set_child(GTK_OVERLAY(parent), nullptr);
        } else {
            gtk_widget_unparent(layout);
        }
    } else {
        g_object_ref(layout);
    }
    if (onToolbarView) {
        layOnToolbarView(layout);
    }
    AdwNavigationPage* page = adw_navigation_page_new(layout, title != nullptr ? title : "");
    g_object_unref(layout);
    return GTK_WIDGET(page);
}

}  // namespace

bool GtkNavigationPages::available() {
    return true;
}

GtkNavigationPages::GtkNavigationPages(GtkWidget* root, const char* title)
    : view_(GObjectPtr<GtkWidget>::sink(adw_navigation_view_new())) {
    // The first page keeps its box: a toolbar view puts its content first in the focus chain, and the shop's
    // page is to come between the window's bar and its bottom bar for Tab and for a screen reader.
    GtkWidget* page = pageFor(root, title, false);
    adw_navigation_view_push(ADW_NAVIGATION_VIEW(view_.get()), ADW_NAVIGATION_PAGE(page));
    pushed_.push_back(Pushed{GObjectPtr<GtkWidget>::retain(page), GObjectPtr<GtkWidget>::retain(root), {}});
    poppedHandler_ = g_signal_connect(view_.get(), "popped", G_CALLBACK(&GtkNavigationPages::onPopped), this);
}

GtkNavigationPages::~GtkNavigationPages() {
    g_signal_handler_disconnect(view_.get(), poppedHandler_);
}

void GtkNavigationPages::push(GtkWidget* layout, GtkLabel* title, std::function<void()> poppedByUser,
                              std::shared_ptr<void> owner) {
    GtkWidget* page = pageFor(layout, title != nullptr ? gtk_label_get_text(title) : "", true);
    if (title != nullptr) {
        g_object_bind_property(title, "label", page, "title", G_BINDING_SYNC_CREATE);
    }
    if (owner) {
        g_object_set_data_full(G_OBJECT(page), "zelk-page-owner", new std::shared_ptr<void>(std::move(owner)),
                               [](gpointer held) { delete static_cast<std::shared_ptr<void>*>(held); });
    }
    pushed_.push_back(Pushed{GObjectPtr<GtkWidget>::retain(page), GObjectPtr<GtkWidget>::retain(layout),
                             std::move(poppedByUser)});
    adw_navigation_view_push(ADW_NAVIGATION_VIEW(view_.get()), ADW_NAVIGATION_PAGE(page));
    // The page underneath is hidden now and cannot keep the focus; the new page takes it, and again once it
    // has slid in, when the view gives a page the focus at its toolbar view's content.
    focusTop(layout);
    g_signal_connect_data(page, "shown", G_CALLBACK(+[](GtkWidget* shown, gpointer data) {
                              g_signal_handlers_disconnect_by_data(shown, data);
                              focusTop(static_cast<GtkWidget*>(data));
                          }),
                          layout, nullptr, static_cast<GConnectFlags>(0));
}

void GtkNavigationPages::focusTop(GtkWidget* layout) {
    // At its header bar, as in the layout's own order: a toolbar view's chain starts at its content (on the
    // map an unnamed scroller).
    auto* top = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(layout), kTopBarKey));
    GtkRoot* root = gtk_widget_get_root(layout);
    GtkWidget* focus = root != nullptr ? gtk_root_get_focus(root) : nullptr;
    if (top != nullptr && focus != nullptr && gtk_widget_is_ancestor(focus, top)) {
        return;
    }
    if (top == nullptr || !gtk_widget_child_focus(top, GTK_DIR_TAB_FORWARD)) {
        gtk_widget_child_focus(layout, GTK_DIR_TAB_FORWARD);
    }
}

void GtkNavigationPages::pop(GtkWidget* layout) {
    auto found = std::find_if(pushed_.begin(), pushed_.end(),
                              [layout](const Pushed& pushed) { return pushed.layout.get() == layout; });
    if (found == pushed_.end() || found == pushed_.begin()) {
        return;
    }
    GtkWidget* below = std::prev(found)->page.get();
    popping_ = true;
    adw_navigation_view_pop_to_page(ADW_NAVIGATION_VIEW(view_.get()), ADW_NAVIGATION_PAGE(below));
    popping_ = false;
    pushed_.erase(found, pushed_.end());
}

bool GtkNavigationPages::holds(GtkWidget* layout) const {
    return std::any_of(pushed_.begin(), pushed_.end(),
                       [layout](const Pushed& pushed) { return pushed.layout.get() == layout; });
}

void GtkNavigationPages::onPopped(GtkWidget*, GtkWidget* page, gpointer data) {
    auto* self = static_cast<GtkNavigationPages*>(data);
    auto found = std::find_if(self->pushed_.begin(), self->pushed_.end(),
                              [page](const Pushed& pushed) { return pushed.page.get() == page; });
    if (self->popping_ || found == self->pushed_.end()) {
        return;
    }
    std::function<void()> poppedByUser = std::move(found->poppedByUser);
    // Kept until its handler has run: the page's screen may still be told about it.
    Pushed gone = std::move(*found);
    self->pushed_.erase(found);
    if (poppedByUser) {
        poppedByUser();
    }
}

#else

bool GtkNavigationPages::available() {
    return false;
}

GtkNavigationPages::GtkNavigationPages(GtkWidget*, const char*) {}
GtkNavigationPages::~GtkNavigationPages() = default;
void GtkNavigationPages::push(GtkWidget*, GtkLabel*, std::function<void()>, std::shared_ptr<void>) {}
void GtkNavigationPages::pop(GtkWidget*) {}
bool GtkNavigationPages::holds(GtkWidget*) const {
    return false;
}
void GtkNavigationPages::onPopped(GtkWidget*, GtkWidget*, gpointer) {}
void GtkNavigationPages::focusTop(GtkWidget*) {}

#endif

}  // namespace zelk
