// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/CookieStorage.h"
#include "platform/HttpClient.h"
#include "platform/SystemInfo.h"
#include "tests/integration/LoopbackServer.h"

namespace zelk::testing {

// Bundle, device and locale values of a test device; the name has a non-ASCII letter.
inline SystemInfo httpTestSystemInfo() {
    SystemInfo info;
    info.bundle.displayName = "Zelk\u00e5";
    info.bundle.shortVersion = "2.0";
    info.bundle.version = "2.0.1";
    info.device = {"TestBook", "Debian GNU/Linux", "12"};
    info.locale = {"sv", "SE", "sv_SE"};
    return info;
}

// What the handlers of one asynchronous request did.
struct AsyncOutcome {
    std::optional<HttpResponse> response;
    std::optional<HttpError> error;
    int handlerCalls = 0;
    bool allOnMainContext = true;  // each handler ran on the main thread, dispatched by the default context
    bool ended() const { return handlerCalls > 0; }
};

// Sends an asynchronous GET whose handlers record into outcome (which must outlive the request).
inline void sendRecordedGet(HttpClient& client, const std::string& url, AsyncOutcome& outcome) {
    const std::thread::id mainThread = std::this_thread::get_id();
    auto onMain = [mainThread] {
        return std::this_thread::get_id() == mainThread && g_main_context_is_owner(g_main_context_default());
    };
    client.sendAsynchronousGet(
        url,
        [&outcome, onMain](const HttpResponse& response) {
            ++outcome.handlerCalls;
            outcome.allOnMainContext = outcome.allOnMainContext && onMain();
            outcome.response = response;
        },
        [&outcome, onMain](const HttpError& error) {
            ++outcome.handlerCalls;
            outcome.allOnMainContext = outcome.allOnMainContext && onMain();
            outcome.error = error;
        });
}

// Sends an asynchronous GET and runs the main loop until one of its handlers has run.
inline AsyncOutcome getAndWait(HttpClient& client, const std::string& url,
                               std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    AsyncOutcome outcome;
    sendRecordedGet(client, url, outcome);
    runMainLoopUntil([&] { return outcome.ended(); }, limit);
    return outcome;
}

// A private $XDG_DATA_HOME for the lifetime of the object (the previous value comes back afterwards).
class TemporaryDataHome {
  public:
    TemporaryDataHome() {
        char pattern[] = "/tmp/zelk-http-test-XXXXXX";
        folder_ = g_mkdtemp(pattern);
        if (const char* previous = g_getenv("XDG_DATA_HOME")) {
            previous_ = previous;
        }
        g_setenv("XDG_DATA_HOME", folder_.c_str(), TRUE);
    }
    ~TemporaryDataHome() {
        if (previous_) {
            g_setenv("XDG_DATA_HOME", previous_->c_str(), TRUE);
        } else {
            g_unsetenv("XDG_DATA_HOME");
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    TemporaryDataHome(const TemporaryDataHome&) = delete;
    TemporaryDataHome& operator=(const TemporaryDataHome&) = delete;

    const std::string& folder() const { return folder_; }

  private:
    std::string folder_;
    std::optional<std::string> previous_;
};

// "name=value" of each cookie, in order.
inline std::vector<std::string> cookieTexts(const std::vector<HttpCookie>& cookies) {
    std::vector<std::string> texts;
    for (const HttpCookie& cookie : cookies) {
        texts.push_back(cookie.name + "=" + cookie.value);
    }
    return texts;
}

// The bytes gzip-compressed, as one gzip member.
inline std::string gzipped(std::string_view data) {
    GZlibCompressor* compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, 6);
    std::string result;
    std::string buffer(64 * 1024, '\0');
    const char* input = data.data();
    gsize left = data.size();
    while (true) {
        gsize read = 0;
        gsize written = 0;
        const GConverterResult status =
            g_converter_convert(G_CONVERTER(compressor), input, left, buffer.data(), buffer.size(),
                                G_CONVERTER_INPUT_AT_END, &read, &written, nullptr);
        input += read;
        left -= read;
        result.append(buffer.data(), written);
        if (status == G_CONVERTER_FINISHED || status == G_CONVERTER_ERROR) {
            break;
        }
    }
    g_object_unref(compressor);
    return result;
}

}  // namespace zelk::testing
