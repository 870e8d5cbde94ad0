// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fakes/FakeHttpClient.h"

#include <gtest/gtest.h>

namespace zelk::testing {

// The request is recorded as already finished, since its answer is returned at once. The lookup
// needs the exact URL; one that was not scripted fails as a refused connection.
HttpResult FakeHttpClient::sendSynchronousGet(const std::string& url, const HttpRequestOptions& options) {
    requests.push_back(Request{url, userAgent, options, true, {}, {}, true});
    if (auto found = scripted.find(url); found != scripted.end()) {
        // Works on a copy, so filling in the requested URL leaves the scripted answer as the test
        // wrote it.
        HttpResult result = found->second;
        if (result.response && result.response->url.empty()) {
            result.response->url = url;
        }
        return result;
    }
    return failure("Could not connect: Connection refused");
}

void FakeHttpClient::sendAsynchronousGet(const std::string& url, CompletionHandler completion,
                                         FailureHandler failure, const HttpRequestOptions& options) {
    // Neither handler is called here; the test ends the request later with respond or fail.
    requests.push_back(
        Request{url, userAgent, options, false, std::move(completion), std::move(failure), false});
}

// The index counts asynchronous requests only: after one synchronous and two asynchronous
// requests, index 1 is the third one recorded.
FakeHttpClient::Request& FakeHttpClient::pending(std::size_t index) {
    std::size_t seen = 0;
    for (Request& request : requests) {
        if (!request.synchronous && seen++ == index) {
            return request;
        }
    }
    ADD_FAILURE() << "no asynchronous request number " << index;
    // ADD_FAILURE marks the test as failed but does not leave the function, so a reference still
    // has to be returned; static keeps its target alive.
    static Request none;
    return none;
}

std::size_t FakeHttpClient::asynchronousCount() const {
    std::size_t count = 0;
    for (const Request& request : requests) {
        count += request.synchronous ? 0 : 1;
    }
    return count;
}

const FakeHttpClient::Request& FakeHttpClient::asynchronous(std::size_t index) const {
    // The lookup itself changes nothing, so the const form can share it.
    return const_cast<FakeHttpClient*>(this)->pending(index);
}

void FakeHttpClient::respond(std::size_t index, const std::string& body, int status) {
    Request& request = pending(index);
    ASSERT_FALSE(request.finished) << "request " << index << " already ended";
    request.finished = true;
    // The handler is moved out and the response built from copies before the call, so request is
    // not touched again if the handler sends further requests. Dropping the other handler releases
    // what it captured.
    auto completion = std::move(request.completion);
    request.failure = nullptr;
    if (completion) {
        HttpResponse response{status, request.url, body};
        completion(response);
    }
}

void FakeHttpClient::fail(std::size_t index, const std::string& description, HttpError::Kind kind) {
    Request& request = pending(index);
    // A request ends once, by respond or fail; on a second attempt the assertion returns before
    // any handler is called.
    ASSERT_FALSE(request.finished) << "request " << index << " already ended";
    request.finished = true;
    auto failure = std::move(request.failure);
    request.completion = nullptr;
    if (failure) {
        failure(HttpError{description, kind});
    }
}

}  // namespace zelk::testing
