// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/GtkCoveredFocus.h"

namespace zelk {
namespace {

// How many layers cover the widget at the moment: two may be up at once (the menu over the store locator)
// and go in either order; the widget can take the focus again once the last of them has gone.
constexpr const char* kCoverCount = "zelk-cover-count";

int coverCount(GtkWidget* widget) {
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), kCoverCount));
}

void setCoverCount(GtkWidget* widget, int count) {
    g_object_set_data(G_OBJECT(widget), kCoverCount, GINT_TO_POINTER(count));
}

}  // namespace

void GtkCoveredFocus::cover(GtkWidget* layer) {
    uncover();
    GtkRoot* root = gtk_widget_get_root(layer);
    focusBefore_ = GObjectPtr<GtkWidget>::retain(root ? gtk_root_get_focus(root) : nullptr);
    if (!GTK_IS_OVERLAY(gtk_widget_get_parent(layer))) {
        return;
    }
    overlay_ = GObjectPtr<GtkWidget>::retain(gtk_widget_get_parent(layer));
    // An overlay's children in drawing order: its main child first, then the layers in the order they lie.
    for (GtkWidget* below = gtk_widget_get_prev_sibling(layer); below != nullptr;
         below = gtk_widget_get_prev_sibling(below)) {
        const int count = coverCount(below);
        if (count == 0 && !gtk_widget_get_can_focus(below)) {
            continue;  // never took the focus
        }
        gtk_widget_set_can_focus(below, FALSE);
        setCoverCount(below, count + 1);
        covered_.push_back(GObjectPtr<GtkWidget>::retain(below));
    }
}

void GtkCoveredFocus::uncover() {
    for (const GObjectPtr<GtkWidget>& widget : covered_) {
        const int count = coverCount(widget.get()) - 1;
        setCoverCount(widget.get(), count);
        if (count <= 0) {
            gtk_widget_set_can_focus(widget.get(), TRUE);
        }
    }
    covered_.clear();
    // The focus goes back only when nothing else has it: a layer still up keeps its own.
    GtkRoot* root = focusBefore_ ? gtk_widget_get_root(focusBefore_.get()) : nullptr;
    GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
    if (focus != nullptr && !gtk_widget_get_mapped(focus)) {
        // Left on a widget that went with the layer, the focus would keep Tab from moving at all.
        gtk_root_set_focus(root, nullptr);
        focus = nullptr;
    }
    if (focus == nullptr && focusBefore_ && gtk_widget_get_mapped(focusBefore_.get())) {
        gtk_widget_grab_focus(focusBefore_.get());
    } else if (focus == nullptr && overlay_) {
        // The widget that had the focus went too (the menu was opened on a screen that has closed since):
        // the window's own screen takes it.
        if (GtkWidget* content = gtk_overlay_get_child(GTK_OVERLAY(overlay_.get()))) {
            gtk_widget_child_focus(content, GTK_DIR_TAB_FORWARD);
        }
    }
    focusBefore_ = GObjectPtr<GtkWidget>{};
    overlay_ = GObjectPtr<GtkWidget>{};
}

}  // namespace zelk
