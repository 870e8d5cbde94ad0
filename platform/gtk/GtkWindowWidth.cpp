// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/GtkWindowWidth.h"

#include <adwaita.h>

#include <string>

// The one place that knows which libadwaita has breakpoints.
#if ADW_CHECK_VERSION(1, 4, 0)
#define ZELK_HAVE_BREAKPOINTS 1
#else
// Without breakpoints followBreakpoint() returns false, so the width is always read from the
// window's surface.
#define ZELK_HAVE_BREAKPOINTS 0
#endif

namespace zelk {

namespace {

#if ZELK_HAVE_BREAKPOINTS
constexpr const char* kBreakpointKey = "zelk-desktop-breakpoint";
// The smallest window a phone's layout is made for; a window with breakpoints needs a minimum size.
constexpr int kMinimumWidth = 360;
constexpr int kMinimumHeight = 294;

// The window's one breakpoint from a phone's layout to a desktop's, made on first use.
AdwBreakpoint* desktopBreakpoint(AdwApplicationWindow* window) {
    // Null until the first call for this window; later callers get the same breakpoint, so several
    // GtkWindowWidth objects in one window share it.
    auto* breakpoint = static_cast<AdwBreakpoint*>(g_object_get_data(G_OBJECT(window), kBreakpointKey));
    if (breakpoint != nullptr) {
        return breakpoint;
    }
    const std::string condition = "min-width: " + std::to_string(GtkWindowWidth::kDesktopFrom) + "px";
    breakpoint = adw_breakpoint_new(adw_breakpoint_condition_parse(condition.c_str()));
    // The window takes ownership of the breakpoint here, so the pointer stored under the key is a
    // borrowed one and has no destroy function.
    adw_application_window_add_breakpoint(window, breakpoint);
    g_object_set_data(G_OBJECT(window), kBreakpointKey, breakpoint);
    int width = -1;
    int height = -1;
    gtk_widget_get_size_request(GTK_WIDGET(window), &width, &height);
    // A size request of -1 means none was set. A request already made is kept for each side on its
    // own: 500 by -1 becomes 500 by 294.
    gtk_widget_set_size_request(GTK_WIDGET(window), width > 0 ? width : kMinimumWidth,
                                height > 0 ? height : kMinimumHeight);
    return breakpoint;
}
#endif

}  // namespace

GtkWindowWidth::GtkWindowWidth(GtkWidget* widget, std::function<void(bool desktop)> changed)
    : widget_(GObjectPtr<GtkWidget>::retain(widget)), changed_(std::move(changed)) {
    g_signal_connect(widget, "realize", G_CALLBACK(&GtkWindowWidth::onRealize), this);
    g_signal_connect(widget, "unrealize", G_CALLBACK(&GtkWindowWidth::onUnrealize), this);
    // A widget that is already realized will not emit "realize" now, so watching starts here, and
    // changed_ may run before the constructor returns.
    if (gtk_widget_get_realized(widget)) {
        watchWindow();
    }
}

// The handlers hold a bare pointer to this object, so all must be gone before it is. The reference
// in widget_ keeps the widget valid for the last disconnect.
GtkWindowWidth::~GtkWindowWidth() {
    stopWatching();
    g_signal_handlers_disconnect_by_data(widget_.get(), this);
}

void GtkWindowWidth::onRealize(GtkWidget*, gpointer data) {
    static_cast<GtkWindowWidth*>(data)->watchWindow();
}

void GtkWindowWidth::onUnrealize(GtkWidget*, gpointer data) {
    static_cast<GtkWindowWidth*>(data)->stopWatching();
}

void GtkWindowWidth::watchWindow() {
    stopWatching();
    if (followBreakpoint()) {
        return;
    }
    GtkNative* native = gtk_widget_get_native(widget_.get());
    GdkSurface* surface = native != nullptr ? gtk_native_get_surface(native) : nullptr;
    if (surface == nullptr) {
        return;
    }
    surface_ = GObjectPtr<GdkSurface>::retain(surface);
    g_signal_connect(surface, "layout", G_CALLBACK(&GtkWindowWidth::onWindowLayout), this);
    // The "layout" signal only tells of later layouts, so the present width is reported at once.
    report(gdk_surface_get_width(surface) >= kDesktopFrom);
}

bool GtkWindowWidth::followBreakpoint() {
#if ZELK_HAVE_BREAKPOINTS
    GtkRoot* root = gtk_widget_get_root(widget_.get());
    // The check is also false for a null root, which leaves such a widget to the surface path.
    if (!ADW_IS_APPLICATION_WINDOW(root)) {
        return false;
    }
    AdwApplicationWindow* window = ADW_APPLICATION_WINDOW(root);
    AdwBreakpoint* breakpoint = desktopBreakpoint(window);
    breakpoint_ = GObjectPtr<GObject>::retain(G_OBJECT(breakpoint));
    g_signal_connect_swapped(breakpoint, "apply",
                             G_CALLBACK(+[](GtkWindowWidth* self) { self->report(true); }), this);
    g_signal_connect_swapped(breakpoint, "unapply",
                             G_CALLBACK(+[](GtkWindowWidth* self) { self->report(false); }), this);
    // The signals tell only of changes, so the present state is reported here.
    report(adw_application_window_get_current_breakpoint(window) == breakpoint);
    return true;
#else
    return false;
#endif
}

// Handlers are matched by this object as their data, so other watchers of a shared breakpoint keep
// theirs.
void GtkWindowWidth::stopWatching() {
    if (surface_) {
        g_signal_handlers_disconnect_by_data(surface_.get(), this);
        surface_.reset();
    }
    if (breakpoint_) {
        g_signal_handlers_disconnect_by_data(breakpoint_.get(), this);
        breakpoint_.reset();
    }
    // -1 equals neither false (0) nor true (1), so the next report always reaches changed_.
    reported_ = -1;
}

void GtkWindowWidth::onWindowLayout(GdkSurface*, int width, int, gpointer data) {
    static_cast<GtkWindowWidth*>(data)->report(width >= kDesktopFrom);
}

void GtkWindowWidth::report(bool desktop) {
    if (reported_ == static_cast<int>(desktop)) {
        return;
    }
    // Stored before the call, so a report made from within changed_ is compared with the new
    // value.
    reported_ = static_cast<int>(desktop);
    changed_(desktop);
}

}  // namespace zelk
