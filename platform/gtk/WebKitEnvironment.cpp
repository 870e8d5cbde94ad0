// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/WebKitEnvironment.h"

#include "platform/StandardUserAgent.h"

namespace zelk {

namespace {

// Creates a WebKit context and a network session over the given folders, and prepares the web
// processes that the context starts. The User-Agent is turned into header bytes once, in the
// constructor; when a web process is about to start, the signal handler gives WebKit the extension
// folder and those bytes.
std::string appDirectory(const char* base) {
    char* path = g_build_filename(base, "zelk", nullptr);
    std::string result = path;
    g_free(path);
    return result;
}

// Folders that WebKit's sandbox shows to the web process anyway.
bool insideSandbox(const std::string& path) {
    // The trailing slash matters: /usr/lib/zelk matches, /usr-local/lib does not.
    return path.rfind("/usr/", 0) == 0;
}

}  // namespace

std::string WebKitEnvironment::defaultDataDirectory() {
    return appDirectory(g_get_user_data_dir());
}

std::string WebKitEnvironment::defaultCacheDirectory() {
    return appDirectory(g_get_user_cache_dir());
}

// Undoes one UTF-8 encoding, one byte per character: C3 A9 decodes to U+00E9 and comes out as the
// single byte E9. Text that is not valid UTF-8, such as a lone E9, or that has a character above
// U+00FF comes back whole and unchanged.
std::string WebKitEnvironment::extensionHeaderBytes(std::string_view wireBytes) {
    const std::string wire(wireBytes);
    if (!g_utf8_validate(wire.data(), static_cast<gssize>(wire.size()), nullptr)) {
        return wire;
    }
    std::string bytes;
    // Stopping at the zero byte loses nothing: g_utf8_validate, given a length, rejects text with
    // a zero byte inside.
    for (const char* p = wire.c_str(); *p; p = g_utf8_next_char(p)) {
        const gunichar character = g_utf8_get_char(p);
        if (character > 0xFF) {
            return wire;
        }
        bytes.push_back(static_cast<char>(character));
    }
    return bytes;
}

WebKitEnvironment::WebKitEnvironment(const Options& options)
    : context_(GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new())),
      session_(GObjectPtr<WebKitNetworkSession>::adopt(
          webkit_network_session_new(options.dataDirectory.c_str(), options.cacheDirectory.c_str()))),
      extensionsDirectory_(options.extensionsDirectory),
      headerBytes_(extensionHeaderBytes(latin1HeaderBytes(options.userAgent))) {
    // The sandbox stays on; the extension's folder is shown to it when it lies outside the system folders
    // (the build tree, or an install prefix such as /opt).
    if (!extensionsDirectory_.empty() && !insideSandbox(extensionsDirectory_)) {
        webkit_web_context_add_path_to_sandbox(context_.get(), extensionsDirectory_.c_str(), TRUE);
    }
    g_signal_connect(context_.get(), "initialize-web-process-extensions",
                     G_CALLBACK(&WebKitEnvironment::onInitializeWebProcessExtensions), this);
}

WebKitEnvironment::~WebKitEnvironment() {
    // Another holder of a reference can keep the context alive, and its signal would then reach a
    // destroyed object.
    g_signal_handlers_disconnect_by_data(context_.get(), this);
}

void WebKitEnvironment::onInitializeWebProcessExtensions(WebKitWebContext* context, gpointer data) {
    auto* self = static_cast<WebKitEnvironment*>(data);
    webkit_web_context_set_web_process_extensions_directory(context, self->extensionsDirectory_.c_str());
    // A bytestring, because the header bytes need not be valid UTF-8, which a GVariant string
    // requires.
    webkit_web_context_set_web_process_extensions_initialization_user_data(
        context, g_variant_new_bytestring(self->headerBytes_.c_str()));
}

}  // namespace zelk
