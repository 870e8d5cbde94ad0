// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soup/SoupHttpClient.h"

#include <cmath>
#include <utility>

#include "platform/Log.h"
#include "platform/LoggableUrl.h"
#include "platform/StandardUserAgent.h"
#include "platform/glib/CxxCallbacks.h"
#include "platform/glib/GObjectPtr.h"
#include "platform/soup/ResponseBodyDecoder.h"
#include "platform/soup/SoupCookies.h"

namespace zelk {

namespace {

// Performs HTTP GET requests over libsoup, either blocking or with handlers posted to the run
// loop. Both ways share one path: startHop() sends a request, headersArrived() judges the head,
// and readBody() and bodyChunkArrived() alternate until the body ends; a redirect leads back to
// startHop() with the new URL. Success and failure of a started transfer meet in finishTransfer(),
// which hands the result to the transfer's finished function. Blocking requests use a session and
// a main context of their own. Callbacks keep their transfer alive and check ended and client
// before going on, as the client may be gone by then.
constexpr gsize readChunkSize = 64 * 1024;
constexpr auto httpUriFlags = static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS);

// A response with another status, or with one of these but no Location header, is delivered to the
// caller as an ordinary response.
bool isFollowedRedirect(guint status) {
    return status == 301 || status == 302 || status == 303 || status == 307;
}

// A parsed http or https URL with a host, or nullptr.
GUri* parseHttpUrl(const char* url, GUri* base = nullptr) {
    g_autoptr(GUri) parsed = base ? g_uri_parse_relative(base, url, httpUriFlags, nullptr)
                                  : g_uri_parse(url, httpUriFlags, nullptr);
    if (!parsed) {
        return nullptr;
    }
    const char* scheme = g_uri_get_scheme(parsed);
    const char* host = g_uri_get_host(parsed);
    if (!scheme || (g_ascii_strcasecmp(scheme, "http") != 0 && g_ascii_strcasecmp(scheme, "https") != 0) ||
        !host || !*host) {
        return nullptr;
    }
    // Hands the reference to the caller, who must release it; without the steal, g_autoptr would
    // release the URL on return.
    return static_cast<GUri*>(g_steal_pointer(&parsed));
}

bool isHttpUrl(const std::string& url) {
    g_autoptr(GUri) parsed = parseHttpUrl(url.c_str());
    return parsed != nullptr;
}

std::string uriText(GUri* uri) {
    g_autofree gchar* text = g_uri_to_string(uri);
    return text;
}

// Falls back to loggableUrl() when the URL does not parse, so that an error text can still name
// the address.
std::string hostAndPort(const std::string& url) {
    g_autoptr(GUri) parsed = parseHttpUrl(url.c_str());
    if (!parsed) {
        return loggableUrl(url);
    }
    std::string text = g_uri_get_host(parsed);
    if (g_uri_get_port(parsed) > 0) {
        text += ":" + std::to_string(g_uri_get_port(parsed));
    }
    return text;
}

// %g drops trailing zeros: 30.0 reads "30" and 0.25 reads "0.25".
std::string secondsText(double seconds) {
    char buffer[32];
    g_snprintf(buffer, sizeof buffer, "%g", seconds);
    return buffer;
}

// Whole multiples of 1 MiB are shown as such: 8388608 gives "8 MiB", 1500000 gives "1500000
// bytes".
std::string sizeText(std::size_t bytes) {
    return bytes % (1024 * 1024) == 0 ? std::to_string(bytes / (1024 * 1024)) + " MiB"
                                      : std::to_string(bytes) + " bytes";
}

// Rounds to the nearest millisecond, but not below 1: 1.5 s gives 1500, and 0.0002 s gives 1
// instead of a timer of 0 that would fire at once.
guint milliseconds(std::chrono::duration<double> duration) {
    return static_cast<guint>(std::max(1.0, std::round(duration.count() * 1000.0)));
}

}  // namespace

// One request through all its redirect hops.
struct SoupHttpClient::Transfer {
    SoupHttpClient* client = nullptr;  // null once the client is gone
    // Borrowed, not owned: the client holds the session, so it may be used only while client is
    // set.
    SoupSession* session = nullptr;
    GMainContext* context = nullptr;  // where its callbacks and its timer run
    std::string url;                  // of the current hop
    HttpRequestOptions options;
    int redirects = 0;
    // One cancellable serves all hops, so cancelling it once stops whatever send or read is under
    // way.
    GObjectPtr<GCancellable> cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GInputStream> body;
    // Set from the start of a read until its callback runs. A GInputStream allows one operation at
    // a time, so the body must not be closed in between; the read's callback closes it instead.
    bool readPending = false;
    guint status = 0;
    std::string contentType;  // of the current hop, as the server sent it
    // Stays null while a redirect's body is read, because headersArrived() returns before creating
    // it.
    std::unique_ptr<ResponseBodyDecoder> decoder;
    std::optional<std::string> redirectTo;  // while the body of a redirect is read and dropped
    std::size_t receivedBytes = 0;          // of the current hop's body, as they came off the wire
    GSource* inactivityTimer = nullptr;
    GSource* deadlineTimer = nullptr;
    // The value of synchronousEpoch_ when the inactivity timer was last armed;
    // inactivityTimerFired() compares the two.
    std::uint64_t timerEpoch = 0;
    bool ended = false;
    // Emptied and called by finishTransfer(). It must not hold the transfer strongly, as the two
    // would then keep each other alive.
    std::function<void(HttpResult)> finished;

    ~Transfer() { stopTimers(); }

    // Destroying detaches the source from its context, and the unref gives up the reference from
    // g_timeout_source_new(). Clearing the pointer lets stop() be called again without effect.
    static void stop(GSource*& timer) {
        if (timer) {
            g_source_destroy(timer);
            g_source_unref(timer);
            timer = nullptr;
        }
    }
    void stopTimers() {
        stop(inactivityTimer);
        stop(deadlineTimer);
    }
};

namespace {

// Closes a body stream without waiting for the rest of it: the cancellable has been cancelled.
void discardStream(GInputStream* stream, GCancellable* cancelled) {
    // Takes over one reference to the stream, which the callback gives back. Callers that still
    // hold their own pointer therefore pass a g_object_ref().
    g_input_stream_close_async(
        stream, G_PRIORITY_DEFAULT, cancelled,
        [](GObject* source, GAsyncResult* result, gpointer) {
            g_input_stream_close_finish(G_INPUT_STREAM(source), result, nullptr);
            g_object_unref(source);
        },
        nullptr);
}

}  // namespace

SoupHttpClient::SoupHttpClient(SystemInfo systemInfo, CookieStorage& cookies, RunLoop& runLoop,
                               Seconds inactivityTimeout)
    : systemInfo_(std::move(systemInfo)),
      cookies_(cookies),
      runLoop_(runLoop),
      inactivityTimeout_(inactivityTimeout),
      activity_(runLoop),
      queue_(runLoop, maxConcurrentRequests) {
    session_ = GObjectPtr<SoupSession>::adopt(newSession(inactivityTimeout_));
    // The synchronous session belongs to a context of its own, so its work never dispatches a main-loop
    // source.
    syncContext_ = g_main_context_new();
    g_main_context_push_thread_default(syncContext_);
    syncSession_ = GObjectPtr<SoupSession>::adopt(newSession(inactivityTimeout_));
    g_main_context_pop_thread_default(syncContext_);
}

// Ends the open transfers without calling their handlers. Callbacks still on their way hold their
// transfer themselves and find client null.
SoupHttpClient::~SoupHttpClient() {
    for (const auto* transfers : {&running_, &synchronous_}) {
        for (const TransferPtr& transfer : *transfers) {
            transfer->client = nullptr;
            // Set before the cancel, so that nothing the cancel sets off gets past the check in
            // finishTransfer() and erases from the set being walked here.
            transfer->ended = true;
            transfer->stopTimers();
            g_cancellable_cancel(transfer->cancellable.get());
        }
    }
    session_.reset();
    syncSession_.reset();
    g_main_context_unref(syncContext_);
}

SoupSession* SoupHttpClient::newSession(Seconds inactivityTimeout) {
    // The client limits its requests itself; libsoup's limits (2 per host by default) stay out of the way.
    // libsoup's time-out is the socket's: every read that returns data starts it afresh, so it is what sees
    // each byte of a head trickling in. It counts whole seconds; the client's own timer (to the
    // millisecond) covers the rest of a request, from connecting to the request sent and the whole body.
    const auto socketTimeout = static_cast<guint>(std::max(1.0, std::ceil(inactivityTimeout.count())));
    // The socket's time-out is rounded up so that it does not undercut the configured one: 2.3 s
    // gives 3 and 0.2 s gives 1. A value of 0 would switch it off in libsoup.
    SoupSession* session = soup_session_new_with_options("max-conns", 32, "max-conns-per-host", 16, "timeout",
                                                         socketTimeout, nullptr);
    // The client asks for gzip alone and inflates the body itself, so a damaged body fails the request.
    soup_session_remove_feature_by_type(session, SOUP_TYPE_CONTENT_DECODER);
    return session;
}

// Replaces the trust anchors of both sessions, so that afterwards a certificate must lead to an
// authority in pemFile. When the file cannot be loaded, both sessions stay as they were.
bool SoupHttpClient::trustCertificateAuthorities(const std::string& pemFile) {
    g_autoptr(GTlsDatabase) database = g_tls_file_database_new(pemFile.c_str(), nullptr);
    if (!database) {
        return false;
    }
    soup_session_set_tls_database(session_.get(), database);
    soup_session_set_tls_database(syncSession_.get(), database);
    return true;
}

// Built on first use and kept. A value from setDefaultUserAgent() takes its place for hops started
// afterwards, and an empty string counts as set.
std::string SoupHttpClient::defaultUserAgent() {
    if (!userAgent_) {
        userAgent_ = standardUserAgent(systemInfo_);
    }
    return *userAgent_;
}

void SoupHttpClient::setDefaultUserAgent(const std::string& userAgent) {
    userAgent_ = userAgent;
}

// session and context must belong together: the transfer's timers are attached to context, and the
// session's replies have to arrive in the same one.
SoupHttpClient::TransferPtr SoupHttpClient::newTransfer(const std::string& url,
                                                        const HttpRequestOptions& options,
                                                        SoupSession* session, GMainContext* context) {
    auto transfer = std::make_shared<Transfer>();
    transfer->client = this;
    transfer->session = session;
    transfer->context = context;
    transfer->url = url;
    transfer->options = options;
    return transfer;
}

// Blocks by running syncContext_ alone until finished sets done; sources of the main loop are not
// dispatched meanwhile. An invalid URL returns before any state is touched, so nothing needs
// undoing.
HttpResult SoupHttpClient::sendSynchronousGet(const std::string& url, const HttpRequestOptions& options) {
    HttpResult outcome;
    if (!isHttpUrl(url)) {
        outcome.error = HttpError{"The address " + loggableUrl(url) + " is not a valid http or https URL."};
        return outcome;
    }

    // Counted up before and after the request. If it was 4, a main-loop timer armed earlier holds
    // 4 and one armed while the request runs holds 5; both differ from the 6 left at the end.
    ++synchronousEpoch_;
    activity_.requestBegan();
    // Makes the asynchronous calls below report to this context. Without it the loop would wait
    // for replies that go elsewhere.
    g_main_context_push_thread_default(syncContext_);
    TransferPtr transfer = newTransfer(url, options, syncSession_.get(), syncContext_);
    bool done = false;
    // Captures locals by reference. finishTransfer() empties the member when it calls this, so a
    // transfer that a pending callback keeps longer no longer refers to them.
    transfer->finished = [&](HttpResult result) {
        outcome = std::move(result);
        done = true;
    };
    synchronous_.insert(transfer);
    armDeadline(transfer);
    startHop(transfer);
    while (!done) {
        g_main_context_iteration(syncContext_, TRUE);
    }
    synchronous_.erase(transfer);
    g_main_context_pop_thread_default(syncContext_);
    ++synchronousEpoch_;
    activity_.requestEnded();
    return outcome;
}

// An invalid URL also goes through deliver(), so its failure handler runs from the run loop like
// that of any other failure.
void SoupHttpClient::sendAsynchronousGet(const std::string& url, CompletionHandler completion,
                                         FailureHandler failure, const HttpRequestOptions& options) {
    activity_.requestBegan();
    if (!isHttpUrl(url)) {
        deliver(HttpResult{std::nullopt, HttpError{"The address " + loggableUrl(url) +
                                                   " is not a valid http or https URL."}},
                std::move(completion), std::move(failure));
        return;
    }

    TransferPtr transfer = newTransfer(url, options, session_.get(), g_main_context_default());
    // The deadline is armed only when the queue starts the request, so time spent waiting for a
    // free slot does not count against it.
    queue_.add([this, transfer, completion = std::move(completion),
                failure = std::move(failure)](RequestQueue::Ticket ticket) mutable {
        transfer->finished = [this, ticket, raw = transfer.get(), completion = std::move(completion),
                              failure = std::move(failure)](HttpResult result) mutable {
            for (auto found = running_.begin(); found != running_.end(); ++found) {
                if (found->get() == raw) {
                    running_.erase(found);
                    deliver(std::move(result), std::move(completion), std::move(failure));
                    // The slot is given back last: when that starts the next request, this one has
                    // already left running_ and its result is posted.
                    queue_.finished(ticket);
                    break;
                }
            }
        };
        running_.insert(transfer);
        armDeadline(transfer);
        startHop(transfer);
    });
}

void SoupHttpClient::deliver(HttpResult result, CompletionHandler completion, FailureHandler failure) {
    // Delivered from the main loop, after the client's own state is settled; both handlers are released
    // once the one that runs has returned. A delivery already posted runs even if the client is gone.
    runLoop_.post([result = std::move(result), completion = std::move(completion),
                   failure = std::move(failure)]() mutable {
        if (result.response) {
            if (completion) {
                completion(*result.response);
            }
        } else if (failure) {
            // The fallback text covers a result that holds neither a response nor an error.
            failure(result.error.value_or(HttpError{"The request failed."}));
        }
    });
    // Balances the requestBegan() at the top of sendAsynchronousGet(), for a refused URL as well
    // as for a finished transfer.
    activity_.requestEnded();
}

// Sends the request of one hop, first for the transfer's own URL and again for each redirect.
// User-Agent and cookies are looked up anew each time, so a cookie set by a redirect already goes
// to its target if it applies there.
void SoupHttpClient::startHop(const TransferPtr& transfer) {
    g_autoptr(GUri) uri = parseHttpUrl(transfer->url.c_str());
    if (!uri) {
        failTransfer(transfer,
                     "The address " + loggableUrl(transfer->url) + " is not a valid http or https URL.");
        return;
    }
    SoupMessage* message = soup_message_new_from_uri(SOUP_METHOD_GET, uri);
    // Redirects come back as plain responses, so that headersArrived() can store their cookies,
    // check the target and count them.
    soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
    // libsoup sends a GET again when it failed on a reused connection; never on a fresh one.
    if (!transfer->options.resendOnClosedConnection) {
        soup_message_add_flags(message, SOUP_MESSAGE_NEW_CONNECTION);
    }
    SoupMessageHeaders* headers = soup_message_get_request_headers(message);
    // libsoup writes header values as they are: these bytes are what the server receives.
    soup_message_headers_replace(headers, "User-Agent", latin1HeaderBytes(defaultUserAgent()).c_str());
    soup_message_headers_replace(headers, "Accept-Encoding", "gzip");
    const std::string cookieHeader = cookieHeaderValue(cookies_.cookiesForUrl(transfer->url));
    if (!cookieHeader.empty()) {
        soup_message_headers_replace(headers, "Cookie", cookieHeader.c_str());
    }
    transfer->message = GObjectPtr<SoupMessage>::adopt(message);
    transfer->status = 0;
    armInactivityTimer(transfer);
    // Once the request is out, the socket's time-out waits for the head: it sees every byte of it.
    connectSignal<void(SoupMessage*)>(message, "wrote-body",
                                      [weak = std::weak_ptr<Transfer>(transfer)](SoupMessage*) {
                                          // Held weakly because the transfer owns the message, and
                                          // a strong pointer in the message's handler would close
                                          // a circle.
                                          if (TransferPtr held = weak.lock()) {
                                              Transfer::stop(held->inactivityTimer);
                                          }
                                      });
    // holdForCallback() gives the callback a TransferPtr of its own, so the transfer lives until
    // the reply is in, even when it has been taken out of running_ by then.
    soup_session_send_async(
        transfer->session, message, G_PRIORITY_DEFAULT, transfer->cancellable.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
            const TransferPtr transfer = *takeFromCallback<TransferPtr>(data);
            g_autoptr(GError) error = nullptr;
            GInputStream* body = soup_session_send_finish(SOUP_SESSION(source), result, &error);
            // A send can still succeed after its transfer has ended, for example when the deadline
            // fired just before. The stream belongs to this callback then and has to be closed
            // here.
            if (transfer->ended || !transfer->client) {
                if (body) {
                    discardStream(body, transfer->cancellable.get());
                }
                return;
            }
            if (!body) {
                transfer->client->failTransfer(transfer, transfer->client->describe(error, *transfer));
                return;
            }
            transfer->client->headersArrived(transfer, body);
        },
        holdForCallback(transfer));
}

void SoupHttpClient::headersArrived(const TransferPtr& transfer, GInputStream* body) {
    transfer->body = GObjectPtr<GInputStream>::adopt(body);
    armInactivityTimer(transfer);
    SoupMessage* message = transfer->message.get();
    // Done before any of the returns below, so that the cookies of redirects and of refused
    // responses are stored too, and before the next hop builds its Cookie header.
    storeResponseCookies(message, cookies_);
    transfer->status = soup_message_get_status(message);
    SoupMessageHeaders* headers = soup_message_get_response_headers(message);
    const char* contentType = soup_message_headers_get_one(headers, "Content-Type");
    transfer->contentType = contentType ? contentType : "";

    const char* location = soup_message_headers_get_one(headers, "Location");
    if (isFollowedRedirect(transfer->status) && location) {
        // Location may be relative: "/b" is resolved against the URL of the message that carried
        // it.
        g_autoptr(GUri) next = parseHttpUrl(location, soup_message_get_uri(message));
        if (!next) {
            failTransfer(transfer, std::string("The server redirected the request to an unusable address (") +
                                       loggableUrl(location) + ").");
            return;
        }
        std::string nextUrl = uriText(next);
        // Tested before counting: with a maximum of 5, five redirects are followed and the sixth
        // fails.
        if (transfer->redirects == maxRedirects) {
            failTransfer(transfer, "The server redirected the request more than " +
                                       std::to_string(maxRedirects) + " times in a row (" +
                                       loggableUrl(transfer->url) + ").");
            return;
        }
        ++transfer->redirects;
        // The target is only noted here. url stays that of the redirecting hop until its body has
        // been read, so errors up to then name the address they came from. Reading the body to its
        // end lets the connection be used again.
        transfer->redirectTo = std::move(nextUrl);
        transfer->receivedBytes = 0;
        readBody(transfer);
        return;
    }

    ResponseBodyDecoder::Encoding encoding = ResponseBodyDecoder::Encoding::identity;
    if (const char* contentEncoding = soup_message_headers_get_list(headers, "Content-Encoding")) {
        // g_strstrip() edits in place and so needs a copy. " GZIP " becomes "gzip", while a list
        // such as "gzip, br" matches neither name and is refused.
        g_autofree gchar* copy = g_strdup(contentEncoding);
        g_autofree gchar* normalized = g_ascii_strdown(g_strstrip(copy), -1);
        const std::string value = normalized;
        if (value == "gzip" || value == "x-gzip") {
            encoding = ResponseBodyDecoder::Encoding::gzip;
        } else if (!value.empty() && value != "identity") {
            failTransfer(
                transfer,
                "The server sent the response body in an encoding that was not asked for (" + value + ").");
            return;
        }
    }
    const std::size_t limit = transfer->options.maxBodySize;
    // Refuses a body by its announced length before any of it is read. A chunked response
    // announces none and is caught by the running counts in bodyChunkArrived().
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
        static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers)) > limit) {
        failBodyTooLarge(transfer, "The response body is larger than " + sizeText(limit) + ".");
        return;
    }
    transfer->decoder = std::make_unique<ResponseBodyDecoder>(encoding, limit);
    transfer->receivedBytes = 0;
    readBody(transfer);
}

// Starts a single read of at most 64 KiB. bodyChunkArrived() calls this again only after dealing
// with the chunk, so no two reads overlap.
void SoupHttpClient::readBody(const TransferPtr& transfer) {
    transfer->readPending = true;
    g_input_stream_read_bytes_async(
        transfer->body.get(), readChunkSize, G_PRIORITY_DEFAULT, transfer->cancellable.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
            const TransferPtr transfer = *takeFromCallback<TransferPtr>(data);
            // Cleared before anything else, since failTransfer() and finishTransfer() leave the
            // body alone while it is set.
            transfer->readPending = false;
            g_autoptr(GError) error = nullptr;
            g_autoptr(GBytes) chunk =
                g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
            if (transfer->ended || !transfer->client) {
                // The transfer ended while this read was out, so closing the stream was left to
                // this callback.
                if (transfer->body) {
                    discardStream(G_INPUT_STREAM(g_object_ref(transfer->body.get())),
                                  transfer->cancellable.get());
                    transfer->body.reset();
                }
                return;
            }
            // Null means a read error; the end of the body arrives as an empty chunk instead.
            if (!chunk) {
                transfer->client->failTransfer(transfer, transfer->client->describe(error, *transfer));
                return;
            }
            transfer->client->bodyChunkArrived(transfer, chunk);
        },
        holdForCallback(transfer));
}

void SoupHttpClient::bodyChunkArrived(const TransferPtr& transfer, GBytes* chunk) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(chunk, &size));
    if (size == 0) {
        // The end of the body: the connection is free for the next request.
        g_input_stream_close(transfer->body.get(), nullptr, nullptr);
        transfer->body.reset();
        // Looked at before the decoder, which a redirect does not have. redirectTo is reset before
        // the next hop, or that hop's body would be dropped as well.
        if (transfer->redirectTo) {
            transfer->url = std::move(*transfer->redirectTo);
            transfer->redirectTo.reset();
            startHop(transfer);
            return;
        }
        // Catches a gzip body that stopped inside a member although the stream itself ended
        // normally.
        if (!transfer->decoder->finish()) {
            failTransfer(transfer, transfer->decoder->error());
            return;
        }
        // The URL reported is that of the last hop, not the one first asked for. takeBody() is
        // evaluated before finishTransfer() destroys the decoder.
        finishTransfer(transfer,
                       HttpResult{HttpResponse{static_cast<int>(transfer->status), transfer->url,
                                               transfer->decoder->takeBody(), transfer->contentType},
                                  std::nullopt});
        return;
    }
    // Each chunk starts the period afresh, so a slow but steady body does not time out; only the
    // deadline bounds its total time.
    armInactivityTimer(transfer);
    const std::size_t limit = transfer->options.maxBodySize;
    // receivedBytes never exceeds limit, so the subtraction cannot wrap: with a limit of 100 and
    // 90 received, 10 more pass and 11 fail. This counts bytes before inflating and also bounds
    // the dropped bodies of redirects; the decoder applies the limit again to what it yields.
    if (size > limit - transfer->receivedBytes) {
        failBodyTooLarge(transfer, "The response body is larger than " + sizeText(limit) + ".");
        return;
    }
    transfer->receivedBytes += size;
    if (!transfer->redirectTo && !transfer->decoder->append(data, size)) {
        if (transfer->decoder->overLimit()) {
            failBodyTooLarge(transfer, transfer->decoder->error());
        } else {
            failTransfer(transfer, transfer->decoder->error());
        }
        return;
    }
    readBody(transfer);
}

// Gives the failure a kind of its own, so that callers can tell an oversized body from other
// errors without reading the text.
void SoupHttpClient::failBodyTooLarge(const TransferPtr& transfer, const std::string& description) {
    zelkLog("response body over its limit of %zu bytes: %s", transfer->options.maxBodySize,
            loggableUrl(transfer->url).c_str());
    failTransfer(transfer, description, HttpError::Kind::bodyTooLarge);
}

void SoupHttpClient::failTransfer(const TransferPtr& transfer, const std::string& description,
                                  HttpError::Kind kind) {
    if (transfer->ended) {
        return;
    }
    g_cancellable_cancel(transfer->cancellable.get());
    // With a read pending the stream stays open here. The cancelled read's callback finds the
    // transfer ended and closes it.
    if (transfer->body && !transfer->readPending) {
        discardStream(G_INPUT_STREAM(g_object_ref(transfer->body.get())), transfer->cancellable.get());
        transfer->body.reset();
    }
    // The result copies description before finishTransfer() runs. That matters because description
    // may refer to the decoder's own error(), which goes away with the decoder there.
    finishTransfer(transfer, HttpResult{std::nullopt, HttpError{description, kind}});
}

// The first outcome wins: a later call finds ended set and does nothing, so a deadline and a read
// error cannot both report.
void SoupHttpClient::finishTransfer(const TransferPtr& transfer, HttpResult result) {
    if (transfer->ended) {
        return;
    }
    transfer->ended = true;
    transfer->stopTimers();
    transfer->decoder.reset();
    if (!transfer->readPending) {
        transfer->body.reset();
    }
    transfer->message.reset();
    // Moved to a local, so that the function and the handlers it holds are released on return,
    // even if a pending callback keeps the transfer alive longer.
    auto finished = std::move(transfer->finished);
    transfer->finished = nullptr;
    if (finished) {
        finished(std::move(result));
    }
}

// One timer spans all hops, as startHop() does not restart it. Without a deadline in the options,
// the total time is not limited.
void SoupHttpClient::armDeadline(const TransferPtr& transfer) {
    if (!transfer->options.deadline) {
        return;
    }
    transfer->deadlineTimer = g_timeout_source_new(milliseconds(*transfer->options.deadline));
    // Timers hold their transfer weakly: a transfer that ended destroys its timers.
    setSourceCallback(transfer->deadlineTimer, [weak = std::weak_ptr<Transfer>(transfer)]() -> gboolean {
        TransferPtr held = weak.lock();
        if (held && !held->ended && held->client) {
            held->client->failTransfer(held, "The request took longer than its limit of " +
                                                 secondsText(held->options.deadline->count()) + " seconds (" +
                                                 loggableUrl(held->url) + ").");
        }
        return G_SOURCE_REMOVE;
    });
    g_source_attach(transfer->deadlineTimer, transfer->context);
}

// Replaces the running timer with one for a full period, and notes the epoch so that a synchronous
// request in between can be noticed.
void SoupHttpClient::armInactivityTimer(const TransferPtr& transfer) {
    Transfer::stop(transfer->inactivityTimer);
    transfer->inactivityTimer = g_timeout_source_new(milliseconds(inactivityTimeout_));
    transfer->timerEpoch = synchronousEpoch_;
    setSourceCallback(transfer->inactivityTimer, [weak = std::weak_ptr<Transfer>(transfer)]() -> gboolean {
        if (TransferPtr held = weak.lock(); held && !held->ended && held->client) {
            held->client->inactivityTimerFired(held);
        }
        return G_SOURCE_REMOVE;
    });
    // Attached to the transfer's own context: a blocking request runs only syncContext_, so a
    // timer on the main loop could not fire for it.
    g_source_attach(transfer->inactivityTimer, transfer->context);
}

// Armed at epoch 4 and fired at 6, a main-loop timer ran out while a synchronous request blocked
// the loop, so the transfer gets another full period. Transfers in syncContext_ are not held up
// that way and fail directly.
void SoupHttpClient::inactivityTimerFired(const TransferPtr& transfer) {
    if (transfer->context == g_main_context_default() && transfer->timerEpoch != synchronousEpoch_) {
        // A synchronous request held the main loop: what arrived meanwhile has not been read yet.
        armInactivityTimer(transfer);
        return;
    }
    failTransfer(transfer, timedOutText(*transfer));
}

// Used for the client's own timer and, through describe(), for the socket's time-out, so both read
// the same to the caller.
std::string SoupHttpClient::timedOutText(const Transfer& transfer) const {
    return "The request timed out: no data arrived for " + secondsText(inactivityTimeout_.count()) +
           " seconds (" + loggableUrl(transfer.url) + ").";
}

std::string SoupHttpClient::describe(const GError* error, const Transfer& transfer) const {
    // Texts of failures are logged: they name the address without its query, which may hold a session
    // token or what the user typed.
    const std::string where = " (" + loggableUrl(transfer.url) + ")";
    const std::string server = hostAndPort(transfer.url);
    // Error codes are numbered per domain and can coincide, so the domain is compared before the
    // code.
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_CONNECTION_REFUSED:
                return "Could not connect to the server " + server + ": the connection was refused" + where +
                       ".";
            case G_IO_ERROR_HOST_UNREACHABLE:
            case G_IO_ERROR_NETWORK_UNREACHABLE:
                return "Could not connect to the server " + server + ": it cannot be reached" + where + ".";
            case G_IO_ERROR_TIMED_OUT:
                return timedOutText(transfer);
            case G_IO_ERROR_PARTIAL_INPUT:
            case G_IO_ERROR_CONNECTION_CLOSED:
                return "The server closed the connection before the response was complete" + where + ".";
            case G_IO_ERROR_CANCELLED:
                return "The request was cancelled" + where + ".";
            // I/O errors without a text of their own leave the switch and get the general text at
            // the end, which carries the library's message.
            default:
                break;
        }
    } else if (error->domain == G_RESOLVER_ERROR) {
        return "The server " + server + " could not be found" + where + ".";
    } else if (error->domain == G_TLS_ERROR) {
        if (error->code == G_TLS_ERROR_BAD_CERTIFICATE) {
            return "The certificate of the server " + server + " is not valid or not trusted" + where + ".";
        }
        return "A secure connection to the server " + server + " could not be established" + where + ".";
    } else if (error->domain == SOUP_SESSION_ERROR) {
        return "The response of the server " + server + " could not be read" + where + ".";
    }
    return "The request failed: " + std::string(error->message) + where + ".";
}

}  // namespace zelk
