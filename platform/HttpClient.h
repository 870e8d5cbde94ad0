// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace zelk {

// A complete response: any HTTP status counts (an error page is a response too). The body is already
// inflated when the server sent it gzip-encoded.
struct HttpResponse {
    int status = 0;
    std::string url;  // the final URL, after redirects
    std::string body;
    std::string contentType{};  // the Content-Type header as sent ("" without one)
};

// Why a request failed, as a readable English text (it is logged with the system's "%@"), and which kind of
// failure it was, for callers that tell the user something different when retrying cannot help.
struct HttpError {
    enum class Kind {
        failed,        // connection, time-out, redirects, a damaged body: trying again later may work
        bodyTooLarge,  // the body is over the request's maxBodySize: trying again cannot help
    };
    std::string description;
    Kind kind = Kind::failed;
};

// Limits of one request. The defaults suit every request of the app but the few that say otherwise.
struct HttpRequestOptions {
    static constexpr std::size_t defaultMaxBodySize = 32 * 1024 * 1024;

    // The most body bytes accepted, counted as they arrive and again once inflated; a body over it fails
    // with HttpError::Kind::bodyTooLarge.
    std::size_t maxBodySize = defaultMaxBodySize;
    // The longest the whole request may take from its start, redirects included; absent for no limit (the
    // inactivity time-out still ends a silent request).
    std::optional<std::chrono::duration<double>> deadline;
    // False: the request is sent once. A kept-alive connection that the server has closed meanwhile would
    // otherwise have the request sent again on a new one, unseen by the caller; false sends it on a
    // connection of its own, so that a dropped request ends as a failure.
    bool resendOnClosedConnection = true;
};

// The outcome of a synchronous request: exactly one of the two is set.
struct HttpResult {
    std::optional<HttpResponse> response;
    std::optional<HttpError> error;
};

// GET requests with the app's defaults: the default user agent, "Accept-Encoding: gzip", the shared
// cookie storage, at most five redirects, 10 s without data ends a request, no cache, at most four
// requests at once; the body cap and an overall deadline per request (HttpRequestOptions).
class HttpClient {
  public:
    // The response is the handler's own: it may take the body instead of copying it.
    using CompletionHandler = std::function<void(HttpResponse&)>;
    using FailureHandler = std::function<void(const HttpError&)>;

    virtual ~HttpClient() = default;

    // The user agent sent with every request. Until replaced it is the standard string, built on first use.
    virtual std::string defaultUserAgent() = 0;
    virtual void setDefaultUserAgent(const std::string& userAgent) = 0;

    // Blocks the calling (main) thread until the request has ended; runs no main-loop source meanwhile.
    virtual HttpResult sendSynchronousGet(const std::string& url, const HttpRequestOptions& options = {}) = 0;

    // Exactly one of the handlers runs, once, on the main thread. Each handler keeps what it captured
    // alive until it has run.
    virtual void sendAsynchronousGet(const std::string& url, CompletionHandler completion,
                                     FailureHandler failure, const HttpRequestOptions& options = {}) = 0;
};

}  // namespace zelk
