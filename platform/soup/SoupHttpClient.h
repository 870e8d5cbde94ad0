// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <libsoup/soup.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/CookieStorage.h"
#include "platform/HttpClient.h"
#include "platform/NetworkActivityTracker.h"
#include "platform/RequestQueue.h"
#include "platform/RunLoop.h"
#include "platform/SystemInfo.h"
#include "platform/glib/GObjectPtr.h"

namespace zelk {

// The HTTP client on libsoup. Everything happens on the main thread: asynchronous requests run on the
// default main context, where their handlers are delivered (never from inside sendAsynchronousGet); a
// synchronous request runs on a private context of its own, so it blocks without dispatching any source
// of the main loop.
//
// Every request, on every redirect hop: "User-Agent" with the default user agent, one byte per character;
// "Accept-Encoding: gzip" (the client inflates the body itself, so a damaged or truncated gzip body fails
// the request); one "Cookie" header from the shared storage for that hop's URL; every Set-Cookie goes back
// into the storage. Redirects (301, 302, 303, 307) are followed by the client, at most five in a row, each
// as a GET. A request fails when nothing arrives for the inactivity time-out (every byte re-arms it,
// headers included; while the head is awaited it counts in whole seconds, rounded up), and when it
// outlasts its own deadline, if it has one. Bodies are capped per request,
// counted as received and once inflated; a body over its cap is logged. No cache; the status is not examined.
// At most four asynchronous requests run at once, the others wait in order. The synchronous request is not
// counted against the four: it blocks the main loop, which the running ones need to end, so waiting for one
// of their slots could never end.
//
// The queue and the activity state are RequestQueue and NetworkActivityTracker; this class does the
// transfers. Destroying the client drops the handlers of unfinished requests without running them.
class SoupHttpClient : public HttpClient {
  public:
    using Seconds = std::chrono::duration<double>;

    static constexpr int maxConcurrentRequests = 4;
    static constexpr int maxRedirects = 5;

    // systemInfo builds the standard user agent on first use; cookies is the shared storage and runLoop the
    // main thread's, which must both outlive the client.
    SoupHttpClient(SystemInfo systemInfo, CookieStorage& cookies, RunLoop& runLoop,
                   Seconds inactivityTimeout = Seconds(10));
    ~SoupHttpClient() override;
    SoupHttpClient(const SoupHttpClient&) = delete;
    SoupHttpClient& operator=(const SoupHttpClient&) = delete;

    std::string defaultUserAgent() override;
    void setDefaultUserAgent(const std::string& userAgent) override;
    HttpResult sendSynchronousGet(const std::string& url, const HttpRequestOptions& options = {}) override;
    void sendAsynchronousGet(const std::string& url, CompletionHandler completion, FailureHandler failure,
                             const HttpRequestOptions& options = {}) override;

    // On while any request runs, the synchronous one included.
    NetworkActivity& networkActivity() { return activity_; }

    // Trusts the certificate authorities of this PEM file instead of the system's (a private authority, or
    // a test's). False, and nothing changed, when the file cannot be read.
    bool trustCertificateAuthorities(const std::string& pemFile);

    std::size_t runningRequestCount() const { return queue_.runningCount(); }
    std::size_t waitingRequestCount() const { return queue_.waitingCount(); }

  private:
    struct Transfer;
    using TransferPtr = std::shared_ptr<Transfer>;

    static SoupSession* newSession(Seconds inactivityTimeout);
    TransferPtr newTransfer(const std::string& url, const HttpRequestOptions& options, SoupSession* session,
                            GMainContext* context);
    void deliver(HttpResult result, CompletionHandler completion, FailureHandler failure);

    // Transfer steps.
    void startHop(const TransferPtr& transfer);
    void headersArrived(const TransferPtr& transfer, GInputStream* body);
    void readBody(const TransferPtr& transfer);
    void bodyChunkArrived(const TransferPtr& transfer, GBytes* chunk);
    void finishTransfer(const TransferPtr& transfer, HttpResult result);
    void failTransfer(const TransferPtr& transfer, const std::string& description,
                      HttpError::Kind kind = HttpError::Kind::failed);
    void failBodyTooLarge(const TransferPtr& transfer, const std::string& description);
    void armDeadline(const TransferPtr& transfer);
    void armInactivityTimer(const TransferPtr& transfer);
    void inactivityTimerFired(const TransferPtr& transfer);
    std::string describe(const GError* error, const Transfer& transfer) const;
    std::string timedOutText(const Transfer& transfer) const;

    SystemInfo systemInfo_;
    CookieStorage& cookies_;
    RunLoop& runLoop_;
    Seconds inactivityTimeout_;
    std::optional<std::string> userAgent_;

    GObjectPtr<SoupSession> session_;  // on the default main context
    GMainContext* syncContext_ = nullptr;
    GObjectPtr<SoupSession> syncSession_;  // on syncContext_
    // Counts synchronous requests, so a timer that fired late because one blocked the main loop is re-armed
    // rather than taken for silence on the network.
    std::uint64_t synchronousEpoch_ = 0;

    NetworkActivityTracker activity_;
    RequestQueue queue_;
    std::set<TransferPtr> running_;  // started by the queue, not yet ended
    std::set<TransferPtr> synchronous_;
};

}  // namespace zelk
