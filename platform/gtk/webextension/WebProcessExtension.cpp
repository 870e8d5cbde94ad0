// Runs inside WebKit's sandboxed web processes. WebKit refuses the app's user-agent string through its
// settings (the comma in it is not valid header grammar), so every request a page sends gets it here. The
// pages announce gzip alone, as every other request of the app does (WebKit's own default adds deflate).
//
// The app passes the header as a byte string. WebKit reads the bytes of a header that an extension sets
// as ISO-8859-1 characters and sends them as UTF-8, so the app hands over the characters whose UTF-8 form
// is the wanted header (see WebKitEnvironment).

#include <webkit/webkit-web-process-extension.h>

#include <string>

namespace {

// Set once when the extension starts; lives as long as the web process.
std::string userAgentBytes;

gboolean onSendRequest(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request)) {
        soup_message_headers_replace(headers, "User-Agent", userAgentBytes.c_str());
        soup_message_headers_replace(headers, "Accept-Encoding", "gzip");
    }
    return FALSE;  // let the request go on
}

void onPageCreated(WebKitWebProcessExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "send-request", G_CALLBACK(onSendRequest), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize_with_user_data(
    WebKitWebProcessExtension* extension, const GVariant* userData) {
    // GLib's getters take a non-const variant but do not change it.
    auto* data = const_cast<GVariant*>(userData);
    if (!data || !g_variant_is_of_type(data, G_VARIANT_TYPE_BYTESTRING)) {
        g_warning("zelk web process extension: no user-agent string given; pages keep WebKit's own");
        return;
    }
    userAgentBytes = g_variant_get_bytestring(data);
    g_signal_connect(extension, "page-created", G_CALLBACK(onPageCreated), nullptr);
}
