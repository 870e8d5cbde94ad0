// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up benchmark's baseline: the barest window around a WebKitGTK web view, from the same libraries
// as the app. It starts loading the page given on the command line before the window is shown and prints
// "first load finished" on standard output when that load has finished. Its website data and cache go to
// WebKit's default folders under the XDG base directories, as the app's go to its own.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>

namespace {

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    static bool reported = false;
    if (event == WEBKIT_LOAD_FINISHED && !reported) {
        reported = true;
        std::printf("first load finished\n");
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s URL\n", argv[0]);
        return 2;
    }
    gtk_init();
    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 390, 844);
    GtkWidget* view = webkit_web_view_new();
    gtk_window_set_child(GTK_WINDOW(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_window_present(GTK_WINDOW(window));
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
}
