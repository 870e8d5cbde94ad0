// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>
#include <map>

#include "platform/HttpClient.h"

namespace zelk::testing {

// Records every request with the user agent it would carry. Synchronous requests get the scripted answer
// for their URL (or a connection failure); asynchronous ones wait until the test completes or fails them,
// in any order.
class FakeHttpClient : public HttpClient {
  public:
    struct Request {
        std::string url;
        std::string userAgent;
        HttpRequestOptions options;
        bool synchronous = false;
        CompletionHandler completion;
        FailureHandler failure;
        bool finished = false;
    };

    std::string defaultUserAgent() override { return userAgent; }
    void setDefaultUserAgent(const std::string& value) override { userAgent = value; }

    HttpResult sendSynchronousGet(const std::string& url, const HttpRequestOptions& options = {}) override;
    void sendAsynchronousGet(const std::string& url, CompletionHandler completion, FailureHandler failure,
                             const HttpRequestOptions& options = {}) override;

    // Scripts the answer of synchronous requests for url.
    void answer(const std::string& url, HttpResult result) { scripted[url] = std::move(result); }
    static HttpResult body(std::string text, int status = 200, std::string contentType = "") {
        return {HttpResponse{status, "", std::move(text), std::move(contentType)}, {}};
    }
    static HttpResult failure(std::string description, HttpError::Kind kind = HttpError::Kind::failed) {
        return {std::nullopt, HttpError{std::move(description), kind}};
    }

    // Completes or fails the asynchronous request number index (in the order they were sent).
    void respond(std::size_t index, const std::string& body, int status = 200);
    void fail(std::size_t index, const std::string& description,
              HttpError::Kind kind = HttpError::Kind::failed);
    std::size_t asynchronousCount() const;
    const Request& asynchronous(std::size_t index) const;

    std::string userAgent = "Standard/1.0";
    std::vector<Request> requests;  // all requests, in order
    std::map<std::string, HttpResult> scripted;

  private:
    Request& pending(std::size_t index);
};

}  // namespace zelk::testing
