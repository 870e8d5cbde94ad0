#pragma once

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
};

// Why a request failed, as a readable English text (it is logged with the system's "%@").
struct HttpError {
    std::string description;
};

// The outcome of a synchronous request: exactly one of the two is set.
struct HttpResult {
    std::optional<HttpResponse> response;
    std::optional<HttpError> error;
};

// GET requests with the app's defaults: the default user agent, "Accept-Encoding: gzip", the shared
// cookie storage, at most five redirects, 10 s without data ends a request, no cache, at most four
// requests at once.
class HttpClient {
  public:
    using CompletionHandler = std::function<void(const HttpResponse&)>;
    using FailureHandler = std::function<void(const HttpError&)>;

    virtual ~HttpClient() = default;

    // The user agent sent with every request. Until replaced it is the standard string, built on first use.
    virtual std::string defaultUserAgent() = 0;
    virtual void setDefaultUserAgent(const std::string& userAgent) = 0;

    // Blocks the calling (main) thread until the request has ended; runs no main-loop source meanwhile.
    virtual HttpResult sendSynchronousGet(const std::string& url) = 0;

    // Exactly one of the handlers runs, once, on the main thread. Each handler keeps what it captured
    // alive until it has run.
    virtual void sendAsynchronousGet(const std::string& url, CompletionHandler completion,
                                     FailureHandler failure) = 0;
};

}  // namespace zelk
