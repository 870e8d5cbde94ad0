// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/ProgressOverlay.h"
#include "platform/glib/GObjectPtr.h"

namespace zelk {

// The progress overlay on a layer of the window's layout: a clear layer over the whole window that takes
// every click, touch and scroll from the moment it is shown (the window asks isShown() before it handles a
// key), and in its middle a small dark box with a spinner. The box appears only after a short delay, so
// that a fast page load does not flicker; input is blocked from the start either way.
//
// The window's own controls are the desktop's, not the app's: where the layer lies over a title bar's
// window buttons or over the bare bar (where a drag moves the window), it lets the pointer through; over
// every control the app has put into a bar it blocks as everywhere else.
class GtkProgressOverlay : public ProgressOverlay {
  public:
    static constexpr guint kBoxDelayMilliseconds = 150;

    // The layer's widget type, "ZelkProgressLayer" in a layout: a GtkBox with the pass-through above.
    // Registered by this call, which a layout naming it needs first.
    static GType layerType();

    // layer: the full-window layer; box: the dark box (hidden until the delay has passed); stopButton: in
    // the box, hidden until a Stop control is asked for.
    GtkProgressOverlay(GtkWidget* layer, GtkWidget* box, GtkSpinner* spinner, GtkButton* stopButton);
    ~GtkProgressOverlay() override;
    GtkProgressOverlay(const GtkProgressOverlay&) = delete;
    GtkProgressOverlay& operator=(const GtkProgressOverlay&) = delete;

    void show() override;
    void dismiss() override;
    bool isShown() const override { return shown_; }
    void showStopButton(std::function<void()> stop) override;

  private:
    static gboolean onBoxDelay(gpointer data);

    GObjectPtr<GtkWidget> layer_;
    GObjectPtr<GtkWidget> box_;
    GObjectPtr<GtkSpinner> spinner_;
    GObjectPtr<GtkButton> stopButton_;
    std::function<void()> stop_;
    gulong stopHandler_ = 0;
    bool shown_ = false;
    guint boxTimer_ = 0;
};

}  // namespace zelk
