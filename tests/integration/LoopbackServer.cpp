// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/integration/LoopbackServer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <algorithm>
#include <stdexcept>

namespace zelk::testing {

namespace {

// Serves canned HTTP to tests. The constructor binds a port and starts the accept thread, which
// gives each accepted connection a thread of its own in serve(). That thread gathers bytes until a
// blank line ends a head, parses the head, records the request and runs the handler on an Exchange
// that writes back to the same stream. The mutex guards the stop flag, the recorded requests and
// the list of connection threads, while a shared cancellable breaks off blocking socket calls at
// shutdown. Framing goes by the head alone, so requests are expected to carry no body.
bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return g_ascii_tolower(x) == g_ascii_tolower(y);
           });
}

std::string reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// Splits a request head (without the final empty line) into its request line and header fields.
ReceivedRequest parseHead(std::string head) {
    // For "GET /a?b HTTP/1.1" the spaces are at 3 and 8, so the method is "GET" and the target the
    // 4 characters from index 4, "/a?b". With no second space the target runs to the end of the
    // line.
    ReceivedRequest request;
    request.head = head;
    std::size_t lineStart = 0;
    bool first = true;
    while (lineStart < head.size()) {
        std::size_t lineEnd = head.find("\r\n", lineStart);
        if (lineEnd == std::string::npos) {
            lineEnd = head.size();
        }
        const std::string line = head.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
        if (first) {
            first = false;
            const std::size_t space = line.find(' ');
            const std::size_t secondSpace = line.find(' ', space + 1);
            request.method = line.substr(0, space);
            request.target = line.substr(space + 1, secondSpace - space - 1);
            continue;
        }
        // A line without a colon gets no entry in headers but can still be found in head. Blanks
        // before the value are dropped, those after it stay, and names keep the case they arrived
        // in.
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        std::size_t valueStart = colon + 1;
        while (valueStart < line.size() && (line[valueStart] == ' ' || line[valueStart] == '\t')) {
            ++valueStart;
        }
        request.headers.emplace_back(line.substr(0, colon), line.substr(valueStart));
    }
    return request;
}

}  // namespace

std::vector<std::string> ReceivedRequest::headerValues(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [headerName, value] : headers) {
        if (sameNameIgnoringCase(headerName, name)) {
            values.push_back(value);
        }
    }
    return values;
}

// With repeated headers the first one wins. An absent header gives nullopt, one sent without a
// value an empty string.
std::optional<std::string> ReceivedRequest::header(std::string_view name) const {
    std::vector<std::string> values = headerValues(name);
    if (values.empty()) {
        return std::nullopt;
    }
    return values.front();
}

// Blocks until all bytes are handed over, the connection fails or the server stops; the flush is
// skipped after a failed write.
bool LoopbackServer::Exchange::write(std::string_view bytes) {
    return g_output_stream_write_all(output_, bytes.data(), bytes.size(), nullptr, server_.stopping_,
                                     nullptr) &&
           g_output_stream_flush(output_, server_.stopping_, nullptr);
}

// Head and body go out in a single write. respond(404, "no") sends the status line "HTTP/1.1 404
// Not Found", "Content-Length: 2", the extra headers, an empty line and "no". Content-Length is
// already there, so callers leave it out of headers.
bool LoopbackServer::Exchange::respond(int status, std::string_view body,
                                       const std::vector<std::string>& headers) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    for (const std::string& header : headers) {
        head += header + "\r\n";
    }
    head += "\r\n";
    head += body;
    return write(head);
}

bool LoopbackServer::Exchange::pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(server_.mutex_);
    // wait_for returns the predicate's value, true once stop_ is set, hence the negation. The
    // mutex is released during the wait, so other connections can go on recording requests. After
    // a stop the call returns false at once.
    return !server_.stopped_.wait_for(lock, duration, [&] { return server_.stop_; });
}

LoopbackServer::LoopbackServer(Handler handler, std::optional<std::string> certificatePem)
    : handler_(std::move(handler)) {
    if (certificatePem) {
        GError* error = nullptr;
        certificate_ = g_tls_certificate_new_from_pem(certificatePem->c_str(), -1, &error);
        if (!certificate_) {
            const std::string message = error->message;
            g_error_free(error);
            throw std::runtime_error("test certificate: " + message);
        }
    }
    stopping_ = g_cancellable_new();
    listener_ = g_socket_listener_new();
    GInetAddress* loopback = g_inet_address_new_from_string("127.0.0.1");
    // Port 0 lets the system pick a free port; the address handed back in bound tells which one it
    // was.
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    g_object_unref(loopback);
    GSocketAddress* bound = nullptr;
    GError* error = nullptr;
    const gboolean added = g_socket_listener_add_address(listener_, address, G_SOCKET_TYPE_STREAM,
                                                         G_SOCKET_PROTOCOL_TCP, nullptr, &bound, &error);
    g_object_unref(address);
    if (!added) {
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("loopback server: " + message);
    }
    port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_object_unref(bound);
    // Started last, because the thread uses the listener, the cancellable and, through serve(),
    // the certificate without any lock.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    {
        // Setting the flag under the mutex keeps pause() from missing the wake-up between checking
        // stop_ and going to sleep.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    stopped_.notify_all();
    // Cancelling has to come before the joins: it ends a pending accept, read, write or handshake
    // that could otherwise block for good.
    g_cancellable_cancel(stopping_);
    acceptThread_.join();
    g_socket_listener_close(listener_);
    // With the accept thread joined, no more threads can be added, so the list is walked without
    // the mutex. Holding it here could deadlock with a connection thread that is about to record a
    // request.
    for (std::thread& thread : connectionThreads_) {
        thread.join();
    }
    g_object_unref(listener_);
    g_object_unref(stopping_);
    if (certificate_) {
        g_object_unref(certificate_);
    }
}

std::string LoopbackServer::url(std::string_view path) const {
    return std::string(certificate_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) +
           std::string(path);
}

std::vector<ReceivedRequest> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackServer::handlerBegan() {
    const int now = ++concurrent_;
    int most = mostConcurrent_.load();
    // Raises the maximum without a lock. If this thread counted 3 and the stored value is 2, it
    // tries to store 3; should another thread have stored 4 meanwhile, the exchange fails, reloads
    // most as 4 and the loop ends.
    while (now > most && !mostConcurrent_.compare_exchange_weak(most, now)) {
    }
}

void LoopbackServer::handlerEnded() {
    --concurrent_;
}

void LoopbackServer::acceptLoop() {
    while (true) {
        GSocketConnection* connection = g_socket_listener_accept(listener_, nullptr, stopping_, nullptr);
        if (!connection) {
            return;
        }
        std::lock_guard lock(mutex_);
        // A connection may be accepted just as the server stops. The check and the new thread
        // share one lock, so none is started once stop_ is set.
        if (stop_) {
            g_object_unref(connection);
            return;
        }
        const int index = connections_++;
        connectionThreads_.emplace_back([this, connection, index] { serve(connection, index); });
    }
}

// Owns the connection reference it is given and releases it on each way out. The input and output
// streams belong to the connection, or to the TLS stream wrapped around it, and are not released
// separately.
void LoopbackServer::serve(GSocketConnection* connection, int index) {
    // Every write goes out at once: a handler's pauses between writes are what a test measures.
    g_socket_set_option(g_socket_connection_get_socket(connection), IPPROTO_TCP, TCP_NODELAY, 1, nullptr);
    GIOStream* stream = G_IO_STREAM(connection);
    GIOStream* tls = nullptr;
    if (certificate_) {
        tls = g_tls_server_connection_new(stream, certificate_, nullptr);
        if (!tls || !g_tls_connection_handshake(G_TLS_CONNECTION(tls), stopping_, nullptr)) {
            // The client refused the certificate, or went away.
            if (tls) {
                g_object_unref(tls);
            }
            g_io_stream_close(stream, nullptr, nullptr);
            g_object_unref(connection);
            return;
        }
        stream = tls;
    }
    GInputStream* input = g_io_stream_get_input_stream(stream);
    GOutputStream* output = g_io_stream_get_output_stream(stream);
    std::string buffer;
    int indexOnConnection = 0;
    bool open = true;
    while (open) {
        std::size_t end;
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
            char chunk[4096];
            const gssize got = g_input_stream_read(input, chunk, sizeof chunk, stopping_, nullptr);
            // 0 means the client closed its side, a negative value an error or cancellation; a
            // head received only in part is dropped.
            if (got <= 0) {
                open = false;
                break;
            }
            buffer.append(chunk, static_cast<std::size_t>(got));
        }
        if (!open) {
            break;
        }
        // With "GET /a HTTP/1.1", "Host: x" and the empty line, end is 24: the head keeps 26
        // bytes, including the last line's CRLF, and 28 are erased. Bytes beyond that start the
        // next request and stay in the buffer.
        ReceivedRequest request = parseHead(buffer.substr(0, end + 2));
        buffer.erase(0, end + 4);
        request.connection = index;
        request.indexOnConnection = indexOnConnection++;
        {
            // Recorded before the handler runs, so a test can see a request whose answer is still
            // pending.
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        Exchange exchange(*this, request, output);
        handler_(exchange);
        open = !exchange.close_;
    }
    g_io_stream_close(stream, nullptr, nullptr);
    if (tls) {
        g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
        g_object_unref(tls);
    }
    g_object_unref(connection);
}

bool runMainLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // A steady tick, so that conditions changed by the server's threads are seen too.
    const guint tick = g_timeout_add(
        5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    // The tick also bounds the wait: a blocking iteration with no events would otherwise never get
    // back to the deadline check. If done() already holds, no iteration runs.
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);
    return done();
}

void runMainLoopFor(std::chrono::milliseconds duration) {
    const auto deadline = std::chrono::steady_clock::now() + duration;
    // The doubled limit leaves the ending to the predicate: 200 ms stops at 200, well before the
    // cap of 400.
    runMainLoopUntil([&] { return std::chrono::steady_clock::now() >= deadline; }, duration * 2);
}

}  // namespace zelk::testing
