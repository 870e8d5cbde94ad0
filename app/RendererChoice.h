// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gdk/gdk.h>

#include <string_view>

namespace zelk {

// Which of GSK's renderers draws the app's windows. On a software GL implementation (Mesa's llvmpipe, as
// on virtual machines and under Xvfb) the GL renderer spends most of the first frame compiling its shaders
// on the main thread, which delays the first page load that waits for it; the cairo renderer draws the same
// window in a fraction of that time there. With a GPU the GL renderer stays. A GSK_RENDERER set by the user
// decides instead.
class RendererChoice {
  public:
    // Picks the cairo renderer for the display's windows when its GL renderer is a software one. Call it
    // before the first window is realized.
    static void chooseForDisplay(GdkDisplay* display);
    // Whether a GL_RENDERER string names a software implementation.
    static bool isSoftwareRenderer(std::string_view glRenderer);
};

}  // namespace zelk
