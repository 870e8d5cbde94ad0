// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RendererChoice.h"

#include <epoxy/gl.h>

#include <string>

#include "platform/glib/GObjectPtr.h"

namespace zelk {

bool RendererChoice::isSoftwareRenderer(std::string_view glRenderer) {
    for (std::string_view software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "swrast"}) {
        if (glRenderer.find(software) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

void RendererChoice::chooseForDisplay(GdkDisplay* display) {
    if (display == nullptr || g_getenv("GSK_RENDERER") != nullptr) {
        return;
    }
    // Without GL at all GSK falls back to cairo by itself.
    GError* error = nullptr;
    auto context = GObjectPtr<GdkGLContext>::adopt(gdk_display_create_gl_context(display, &error));
    if (!context || !gdk_gl_context_realize(context.get(), &error)) {
        g_clear_error(&error);
        return;
    }
    gdk_gl_context_make_current(context.get());
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const bool software = name != nullptr && isSoftwareRenderer(name);
    gdk_gl_context_clear_current();
    if (software) {
        // GSK takes a renderer named on the display before the environment's and the backend's default.
        g_object_set_data(G_OBJECT(display), "gsk-renderer", const_cast<char*>("cairo"));
    }
}

}  // namespace zelk
