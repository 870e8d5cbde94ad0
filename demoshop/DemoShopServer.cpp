// SPDX-License-Identifier: GPL-3.0-or-later
#include "demoshop/DemoShopServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "demoshop/GzipEncoding.h"
#include "demoshop/RequestLog.h"
#include "demoshop/ShopData.h"
#include "demoshop/ShopSite.h"
#include "demoshop/TestHooks.h"
#include "demoshop/UrlText.h"

namespace zelk::demoshop {

namespace {

using Clock = std::chrono::steady_clock;

// One client connection while a worker thread serves it. The header bytes are recorded as they are
// read, because cpp-httplib 0.11 percent-decodes header values and the log must show what arrived.
struct Connection {
    // Checked before each append, so the record can pass this size by the length of one read, but
    // no further.
    static constexpr std::size_t kMaximumRecorded = 256 * 1024;

    // Does not own the socket: the connection loop that makes this object closes it.
    explicit Connection(int socket) : fd(socket) {}

    int fd;
    // Turned off once the request's headers have been parsed, so a value still true after
    // processing marks a request that could not be parsed.
    bool recording = true;
    std::string recorded;             // bytes read since the current request began, until its headers end
    std::string headerBlock;          // the request line and headers of the request being handled
    bool dropped = false;             // the fault switch closed it: nothing more is written
    bool closeAfterResponse = false;  // an unread request body is still in the stream

    void beginRequest() {
        recording = true;
        recorded.clear();
        headerBlock.clear();
    }
};

// Set by the connection loop for as long as it serves a connection on this thread, and read by
// Impl::handle(), which the library calls on the same thread. Null outside that loop.
thread_local Connection* currentConnection = nullptr;

// True when poll() reports anything at all, including an error or a hang-up, so the recv() or
// send() that follows is what tells those apart. False on timeout or when poll() itself fails. A
// signal restarts the wait with the full time, so interruptions can lengthen it.
bool waitFor(int fd, short events, int milliseconds) {
    pollfd entry{fd, events, 0};
    int result;
    do {
        result = ::poll(&entry, 1, milliseconds);
    } while (result < 0 && errno == EINTR);
    return result > 0;
}

// Fractions below a millisecond are cut off: 5 s and 250900 µs give 5250.
int toMilliseconds(time_t seconds, time_t microseconds) {
    return static_cast<int>(seconds * 1000 + microseconds / 1000);
}

// Leaves ip and port untouched if the socket has no such address, for instance when the peer is
// already gone. For a family other than IPv4 and IPv6, ip becomes empty and port keeps its value.
void addressOf(int fd, bool peer, std::string& ip, int& port) {
    // sockaddr_storage is large enough for either family, so the family can be looked up first and
    // the matching view chosen afterwards.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    int result = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                      : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (result != 0) {
        return;
    }
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        port = ntohs(in->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
        ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        port = ntohs(in6->sin6_port);
    }
    ip = text;
}

// The stream cpp-httplib reads requests from and writes answers to, over one connection.
class ConnectionStream : public httplib::Stream {
  public:
    ConnectionStream(Connection& connection, int readMilliseconds, int writeMilliseconds)
        : connection_(connection),
          readMilliseconds_(readMilliseconds),
          writeMilliseconds_(writeMilliseconds) {}

    // Bytes taken from the socket but not yet handed out. poll() no longer sees these, so whoever
    // waits for input must ask here first or would sleep on a request that has already arrived.
    bool hasBuffered() const { return position_ < buffer_.size(); }

    bool is_readable() const override {
        return hasBuffered() || waitFor(connection_.fd, POLLIN, readMilliseconds_);
    }

    bool is_writable() const override {
        return !connection_.dropped && waitFor(connection_.fd, POLLOUT, writeMilliseconds_);
    }

    // Hands out buffered bytes first and goes to the socket only when none are left, so a call may
    // return fewer bytes than asked for. Returns -1 on timeout or error and 0 when the client has
    // closed its side.
    ssize_t read(char* ptr, size_t size) override {
        if (!hasBuffered()) {
            if (!waitFor(connection_.fd, POLLIN, readMilliseconds_)) {
                return -1;
            }
            buffer_.resize(4096);
            ssize_t received;
            do {
                received = ::recv(connection_.fd, buffer_.data(), buffer_.size(), 0);
            } while (received < 0 && errno == EINTR);
            // Reset before the result is looked at: together with the clear() below it leaves
            // hasBuffered() false after a failed or final recv().
            position_ = 0;
            if (received <= 0) {
                buffer_.clear();
                return received;
            }
            buffer_.resize(static_cast<std::size_t>(received));
        }
        // Example: 4096 bytes received, 4000 already handed out and 200 asked for gives 96. The
        // next call then reads from the socket again.
        std::size_t count = std::min(size, buffer_.size() - position_);
        std::memcpy(ptr, buffer_.data() + position_, count);
        position_ += count;
        // Records what is handed out, not what was received. If one recv() brings the end of one
        // request and the start of the next, the latter's bytes are recorded when they are
        // consumed, after beginRequest() has cleared the record.
        if (connection_.recording && connection_.recorded.size() < Connection::kMaximumRecorded) {
            connection_.recorded.append(ptr, count);
        }
        return static_cast<ssize_t>(count);
    }

    // May send less than size and returns the count that went out. Once the connection is dropped
    // each write fails, which keeps the answer the library still tries to send off the wire.
    ssize_t write(const char* ptr, size_t size) override {
        if (connection_.dropped || !waitFor(connection_.fd, POLLOUT, writeMilliseconds_)) {
            return -1;
        }
        ssize_t sent;
        do {
            // MSG_NOSIGNAL: a client that went away must not end the process with SIGPIPE.
            sent = ::send(connection_.fd, ptr, size, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        return sent;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        addressOf(connection_.fd, true, ip, port);
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override {
        addressOf(connection_.fd, false, ip, port);
    }

    socket_t socket() const override { return connection_.fd; }

  private:
    Connection& connection_;
    int readMilliseconds_;
    int writeMilliseconds_;
    std::vector<char> buffer_;
    // Index of the first unread byte in buffer_; equal to its size when everything has been handed
    // out.
    std::size_t position_ = 0;
};

// cpp-httplib's server with its connection loop replaced by one over ConnectionStream, so that a
// handler can reach the raw header bytes and the socket of its connection (no public call offers either).
class LoopbackServer : public httplib::Server {
  public:
    // Called on the worker thread, after the library has dealt with a request whose headers never
    // parsed. It must be set before the server starts listening, since the workers read it without
    // a lock.
    std::function<void(const Connection&)> onUnparsedRequest;

  private:
    // Serves the requests of one connection in turn and owns the socket until the end. Each turn
    // waits for input, clears the record, lets the library process one request and then decides
    // whether the stream can carry another.
    bool process_and_close_socket(socket_t sock) override {
        Connection connection(sock);
        currentConnection = &connection;
        ConnectionStream stream(connection, toMilliseconds(read_timeout_sec_, read_timeout_usec_),
                                toMilliseconds(write_timeout_sec_, write_timeout_usec_));
        std::size_t remaining = keep_alive_max_count_;
        bool first = true;
        while (remaining > 0 && listening()) {
            // The first request may take as long as the read timeout; later ones get the
            // keep-alive time. Buffered bytes skip the wait, as a client may send several requests
            // without waiting for answers.
            if (!stream.hasBuffered() &&
                !waitForRequest(sock, first ? toMilliseconds(read_timeout_sec_, 0)
                                            : toMilliseconds(keep_alive_timeout_sec_, 0))) {
                break;
            }
            connection.beginRequest();
            bool closed = false;
            // The library runs the callback once the headers are parsed and before the request is
            // routed, so the handler finds headerBlock filled. Stopping the record there keeps
            // body bytes out of it. With one request remaining, the library is told that this is
            // the last.
            bool ok = processRequest(stream, remaining == 1, closed, [&connection](httplib::Request&) {
                connection.headerBlock = connection.recorded;
                connection.recording = false;
            });
            bool parsed = !connection.recording;
            // An empty record means the client closed or stayed silent without sending a byte,
            // which is no request and is not reported.
            if (!parsed && !connection.recorded.empty() && onUnparsedRequest) {
                onUnparsedRequest(connection);
            }
            // After a request that could not be parsed the stream is out of step: end the connection.
            if (!ok || closed || !parsed || connection.dropped || connection.closeAfterResponse) {
                break;
            }
            --remaining;
            first = false;
        }
        // The worker thread goes on to other connections, while the Connection it pointed to ends
        // with this function.
        currentConnection = nullptr;
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return true;
    }

    // cpp-httplib's public API hands a handler the parsed request only, while the log needs the bytes as
    // sent and the fault switch the socket: so the connection loop is ours and the request processing
    // the server's own, which 0.11 (Debian 12) calls with the stream alone and later versions (0.18 on
    // Debian 13) with the connection's addresses as well.
    template <typename Stream>
    bool processRequest(Stream& stream, bool last, bool& closed,
                        const std::function<void(httplib::Request&)>& setup) {
        // The choice is made at compile time by testing which call is valid, so just the matching
        // branch is compiled and no version number is needed.
        if constexpr (requires { process_request(stream, last, closed, setup); }) {
            return process_request(stream, last, closed, setup);
        } else {
            std::string remoteAddress, localAddress;
            int remotePort = 0, localPort = 0;
            stream.get_remote_ip_and_port(remoteAddress, remotePort);
            stream.get_local_ip_and_port(localAddress, localPort);
            return process_request(stream, remoteAddress, remotePort, localAddress, localPort, last, closed,
                                   setup);
        }
    }

    // is_running() stays true until every worker has ended, so the workers watch the listening socket,
    // which stop() closes at once.
    bool listening() const { return svr_sock_ != INVALID_SOCKET; }

    // Waits for the next request in short steps, so that stop() is not held up by idle connections.
    bool waitForRequest(int fd, int milliseconds) const {
        // The end is fixed once on the steady clock, so neither the steps nor a change of the
        // system time shift it. Polling comes before the deadline test, so the wait can run over
        // by about one step of 100 ms.
        auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (listening()) {
            if (waitFor(fd, POLLIN, 100)) {
                return true;
            }
            if (Clock::now() >= deadline) {
                return false;
            }
        }
        // The listening socket was closed during the wait; the caller ends the connection just as
        // it does on a timeout.
        return false;
    }
};

// Header lines of a recorded request, names and values as sent (values trimmed of blanks).
RequestLog::Headers rawHeaders(const std::string& block) {
    // Order and repeated names are kept. For example "GET / HTTP/1.1\r\nHost:  a \r\n\r\n" gives
    // the single pair "Host" and "a".
    RequestLog::Headers headers;
    // The first line break ends the request line, so the search for headers starts behind it. A
    // block without any line break gives no headers.
    std::size_t start = block.find('\n');
    while (start != std::string::npos && start + 1 < block.size()) {
        std::size_t end = block.find('\n', start + 1);
        std::string line =
            block.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::size_t colon = line.find(':');
        // Passes over the blank line that ends the headers, lines without a colon and lines with
        // nothing before it.
        if (!line.empty() && colon != std::string::npos && colon > 0) {
            // A value made of blanks alone, or none at all, finds no start and is kept as an empty
            // string, so the header still appears in the log.
            std::size_t valueStart = line.find_first_not_of(" \t", colon + 1);
            std::size_t valueEnd = line.find_last_not_of(" \t");
            headers.emplace_back(line.substr(0, colon),
                                 valueStart == std::string::npos || valueEnd < valueStart
                                     ? std::string()
                                     : line.substr(valueStart, valueEnd - valueStart + 1));
        }
        start = end;
    }
    return headers;
}

// Names are compared without regard to case, and the first of several equal names wins. No value
// means the header is absent, which differs from a header sent with an empty value.
std::optional<std::string> firstHeader(const RequestLog::Headers& headers, const char* name) {
    for (const auto& [headerName, value] : headers) {
        if (strcasecmp(headerName.c_str(), name) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

// Limits the characters and the length, not the structure. The host is copied into absolute URLs
// and the Location header, so a slash, blank or line break must not get through. Brackets and
// colons are let in for forms such as "[::1]:8080".
bool validHost(const std::string& host) {
    if (host.empty() || host.size() > 255) {
        return false;
    }
    for (char c : host) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' ||
              c == ']')) {
            return false;
        }
    }
    return true;
}

// Compares the beginning alone, so parameters do not matter: "text/plain; charset=utf-8" matches.
// The comparison is case-sensitive, and a type shorter than the prefix simply fails to match.
bool compressible(const std::string& contentType) {
    return contentType.compare(0, 5, "text/") == 0 || contentType.compare(0, 16, "application/json") == 0 ||
           contentType.compare(0, 13, "image/svg+xml") == 0;
}

}  // namespace

struct DemoShopServer::Impl {
    // The parameter has been moved from by the time faults is set up, so the switches are read
    // from the member. This depends on options being declared before faults.
    explicit Impl(DemoShopOptions options) : options(std::move(options)), faults(this->options.faults) {}

    DemoShopOptions options;
    FaultSwitches faults;
    TestHooks hooks;
    RequestLog log;
    std::unique_ptr<ShopData> data;
    // Built from *data and declared after it, so it is destroyed first.
    std::unique_ptr<ShopSite> site;
    std::unique_ptr<LoopbackServer> server;
    std::thread listener;
    // Lets one stop() at a time through, so that two callers cannot both join the listener.
    std::mutex stopMutex;
    // Atomic because stop() clears it while workers holding a delayed request read it in pause().
    std::atomic<bool> running{false};
    // The port actually bound: 0 before start(), -1 after binding failed.
    int port = 0;

    httplib::Server::HandlerResponse handle(const httplib::Request& request, httplib::Response& response);
    void send(httplib::Response& response, const ShopResponse& answer, bool acceptsGzip);
    void control(const ShopRequest& request, httplib::Response& response, bool acceptsGzip);
    void drop(Connection* connection, httplib::Response& response);
    void pause(int milliseconds) const;
};

// Turns a shop answer into the library's response. The body is written after this function has
// returned and the answer may be gone, so the provider needs either a body of the shop's data or a
// copy that it owns itself.
void DemoShopServer::Impl::send(httplib::Response& response, const ShopResponse& answer, bool acceptsGzip) {
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) {
        response.set_header(name, value);
    }
    // Every body goes out through a content provider with a length: cpp-httplib then leaves the body
    // as it is, and the choice of coding stays here (gzip only, never brotli).
    std::shared_ptr<const std::string> owned;
    // From here on body points at one of three things: text shared by the shop's data, a ready
    // gzip form of it, or a string held by owned.
    const std::string* body = &answer.content();
    if (compressible(answer.contentType)) {
        // Set whether or not this answer is compressed, since a cache must know that the same URL
        // can give either form.
        response.set_header("Vary", "Accept-Encoding");
        if (acceptsGzip && !body->empty()) {
            // A ready gzip form spares compressing on each request; without one the compressed
            // copy is made here and kept alive by owned.
            if (answer.sharedGzipBody) {
                body = answer.sharedGzipBody;
            } else {
                owned = std::make_shared<std::string>(GzipEncoding::compress(*body));
                body = owned.get();
            }
            response.set_header("Content-Encoding", "gzip");
        }
    }
    // The body is still the answer's own string, which would be left dangling, so it is copied. A
    // shared or already compressed body does not come here.
    if (!owned && body == &answer.body) {
        owned = std::make_shared<std::string>(answer.body);
        body = owned.get();
    }
    // Shared bodies belong to the shop's data, which outlives every connection.
    response.set_content_provider(body->size(), answer.contentType,
                                  [owned, body](size_t offset, size_t length, httplib::DataSink& sink) {
                                      return sink.write(body->data() + offset, length);
                                  });
}

// Marks the connection and shuts it down; the mark makes later writes fail and ends the connection
// loop. Without a connection the status alone remains, and the client gets an ordinary 500.
void DemoShopServer::Impl::drop(Connection* connection, httplib::Response& response) {
    if (connection) {
        connection->dropped = true;
        // Closing both directions now, before cpp-httplib writes anything, is what a client sees as
        // a connection closed without an answer. The socket itself is closed by its connection loop.
        ::shutdown(connection->fd, SHUT_RDWR);
    }
    response.status = 500;
}

// Waits until the delay has passed since the request arrived, as the switch reads at each moment: a lower
// delay, or none, lets a held request go at once.
void DemoShopServer::Impl::pause(int milliseconds) const {
    // Example: a request held for 5000 ms sees the delay lowered to 1000 ms after 2 s. Its
    // deadline then lies in the past, and it goes on at the next pass, about 20 ms later at most.
    const auto arrived = Clock::now();
    for (;;) {
        const auto deadline = arrived + std::chrono::milliseconds(milliseconds);
        const auto now = Clock::now();
        // Clearing running lets held requests go, so stop() need not sit out a delay that may be
        // up to ten minutes.
        if (!running || now >= deadline) {
            return;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(20)));
        milliseconds = faults.snapshot().delayMilliseconds;
    }
}

// Answers /_control/<action>. The checks run from unknown action through wrong method to bad
// parameters, and a switch is changed after they have passed. A successful change falls through to
// the end and reports the resulting state.
void DemoShopServer::Impl::control(const ShopRequest& request, httplib::Response& response,
                                   bool acceptsGzip) {
    const auto& segments = request.target.segments;
    // Anything but exactly two segments leaves the action empty, which is not in the list below
    // and so ends in the 404.
    std::string action = segments.size() == 2 ? segments[1] : std::string();
    // Gives no value both when the parameter is missing and when it cannot be decoded.
    auto parameter = [&](const char* name) -> std::optional<std::string> {
        auto raw = UrlText::rawParameter(request.target.query, name);
        return raw ? UrlText::decode(*raw) : std::nullopt;
    };
    // Accepts digits alone, without sign or blanks. At most nine of them keep std::stoi within an
    // int: the largest is 999999999. A number above the maximum gives no value, just like a
    // malformed one.
    auto number = [&](const char* name, int maximum) -> std::optional<int> {
        auto text = parameter(name);
        if (!text || text->empty() || text->size() > 9 ||
            text->find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        int value = std::stoi(*text);
        return value <= maximum ? std::optional<int>(value) : std::nullopt;
    };
    auto plain = [&](int status, std::string text) {
        ShopResponse answer;
        answer.status = status;
        answer.contentType = "text/plain; charset=utf-8";
        answer.body = std::move(text);
        send(response, answer, acceptsGzip);
    };
    // A new action needs an entry here as well as its branch below. One listed without a branch
    // merely reports the state, which is how "state" itself works.
    static const char* const actions[] = {"state",    "pages-down",     "pages-up", "delay",  "drop",
                                          "error500", "redirect-chain", "reset",    "layout", "set-cookie"};
    if (std::find_if(std::begin(actions), std::end(actions), [&](const char* a) { return action == a; }) ==
        std::end(actions)) {
        plain(404, "Not Found: see demoshop/README.md for the control endpoint\n");
        return;
    }
    // The layout is read with GET and reported by the pages with POST.
    bool reading = action == "state" || (action == "layout" && request.method != "POST");
    if (reading ? (request.method != "GET" && request.method != "HEAD") : request.method != "POST") {
        response.set_header("Allow", reading ? "GET, HEAD" : "POST");
        plain(405, "Method Not Allowed\n");
        return;
    }
    if (action == "pages-down" || action == "pages-up") {
        faults.setPagesDown(action == "pages-down");
    } else if (action == "delay") {
        // Zero is accepted and turns the delay off, as handle() pauses only for values above zero.
        auto ms = number("ms", 600000);
        if (!ms) {
            plain(400, "Bad Request: delay?ms=N (0 to 600000)\n");
            return;
        }
        faults.setDelay(*ms);
    } else if (action == "drop" || action == "error500") {
        auto path = parameter("path");
        // Checked after decoding, so "%2Fcart" is as good as "/cart".
        if (!path || path->empty() || path->front() != '/') {
            plain(400, "Bad Request: " + action + "?path=/some/path (a trailing * matches a prefix)\n");
            return;
        }
        action == "drop" ? faults.addDropPath(*path) : faults.addError500Path(*path);
    } else if (action == "redirect-chain") {
        auto hops = number("hops", ShopSite::kMaximumRedirectHops);
        if (!hops) {
            plain(400, "Bad Request: redirect-chain?hops=N (0 to 100)\n");
            return;
        }
        faults.setRedirectHops(*hops);
    } else if (action == "reset") {
        faults.reset();
    } else if (action == "layout") {
        ShopResponse answer;
        answer.contentType = "application/json; charset=utf-8";
        answer.headers.emplace_back("Cache-Control", "no-store");
        // Reading returns the stored report. A POST stores a new one and is refused if the
        // parameter is missing or the hooks do not take it. Either way the branch answers for
        // itself instead of reporting the switches.
        if (reading) {
            answer.body = hooks.layoutJson();
        } else if (auto report = parameter("report"); report && hooks.setLayout(*report)) {
            answer.body = "{}\n";
        } else {
            plain(400, "Bad Request: layout?report=JSON with \"path\" and \"elements\"\n");
            return;
        }
        send(response, answer, acceptsGzip);
        return;
    } else if (action == "set-cookie") {
        auto name = parameter("name");
        auto value = parameter("value");
        // The default applies when the parameter is absent; a decoded value that is not a number
        // up to 100000000 leaves maxAge empty and leads to the 400 below.
        auto maxAge = parameter("max-age") ? number("max-age", 100000000) : std::optional<int>(31536000);
        if (!name || !value || !maxAge || !hooks.addCookie(*name, *value, *maxAge)) {
            plain(400, "Bad Request: set-cookie?name=N&value=V[&max-age=SECONDS] (cookie characters only)\n");
            return;
        }
    }
    // Reached by "state" and by each action that changed something, so a caller sees the new
    // switches without a second request. no-store keeps a cached older state from being shown.
    ShopResponse answer;
    answer.contentType = "application/json; charset=utf-8";
    answer.body = faults.stateJson();
    answer.headers.emplace_back("Cache-Control", "no-store");
    send(response, answer, acceptsGzip);
}

// Runs ahead of the library's own routing and reports each request as handled, so no routes are
// registered. The order is: log, checks of target and host, control endpoint, delay, drop, forced
// error, redirect, and last the site itself.
httplib::Server::HandlerResponse DemoShopServer::Impl::handle(const httplib::Request& request,
                                                              httplib::Response& response) {
    using HandlerResponse = httplib::Server::HandlerResponse;
    // Nothing a client sends may end the server: whatever goes wrong below ends in a 500.
    try {
        Connection* connection = currentConnection;
        RequestLog::Headers headers;
        // The bytes as sent are preferred; the library's parsed headers serve when no record is at
        // hand.
        if (connection && !connection->headerBlock.empty()) {
            headers = rawHeaders(connection->headerBlock);
        } else {
            for (const auto& [name, value] : request.headers) {
                headers.emplace_back(name, value);
            }
        }
        // Logged before any check or fault, so refused, delayed and dropped requests are in the
        // log too.
        log.write(request.method, request.target, headers);

        // The handlers here never read a request body; one left in the stream would be taken for the
        // next request, so such a connection ends after this answer.
        auto length = firstHeader(headers, "Content-Length");
        // Compared as text: any length other than exactly "0" counts as a body, which at worst
        // closes a connection that could have gone on.
        if ((length && *length != "0") || firstHeader(headers, "Transfer-Encoding")) {
            if (connection) {
                connection->closeAfterResponse = true;
            }
            response.set_header("Connection", "close");
        }

        bool acceptsGzip = GzipEncoding::accepted(firstHeader(headers, "Accept-Encoding").value_or(""));
        // Without a Host header the server's own address and bound port are used, so absolute URLs
        // can still be built.
        std::string host = firstHeader(headers, "Host").value_or("127.0.0.1:" + std::to_string(port));
        auto target = RequestTarget::parse(request.target);
        ShopResponse bad;
        bad.status = 400;
        bad.contentType = "text/plain; charset=utf-8";
        if (!target) {
            bad.body = "Bad Request: the path is malformed or leaves the shop\n";
            send(response, bad, false);
            return HandlerResponse::Handled;
        }
        if (!validHost(host)) {
            bad.body = "Bad Request: malformed Host header\n";
            send(response, bad, false);
            return HandlerResponse::Handled;
        }
        // The parsed target is moved into the request, while request.target keeps the text as sent
        // for the redirect below. The host has been checked by now, which building the base URL
        // relies on.
        ShopRequest shopRequest{request.method, request.target, std::move(*target), "http://" + host,
                                firstHeader(headers, "Cookie").value_or("")};
        const auto& segments = shopRequest.target.segments;
        // Handled before the faults are looked at, so delays, drops and redirects do not touch the
        // control endpoint and can be switched off through it. Waiting cookies are left alone as
        // well.
        if (!segments.empty() && segments[0] == "_control") {
            control(shopRequest, response, acceptsGzip);
            return HandlerResponse::Handled;
        }

        // Cookies the control endpoint set ride on the next answer that is sent.
        auto answerWithCookies = [&](ShopResponse answer) {
            for (auto& cookie : hooks.takeCookies()) {
                answer.headers.emplace_back("Set-Cookie", std::move(cookie));
            }
            send(response, answer, acceptsGzip);
        };
        // One copy serves the whole request. Apart from the delay, which pause() reads afresh,
        // switches changed while the request is held do not affect it.
        FaultSettings state = faults.snapshot();
        if (state.delayMilliseconds > 0) {
            pause(state.delayMilliseconds);
        }
        const std::string& path = shopRequest.target.path;
        // Listed paths are dropped whatever they serve, while pagesDown hits pages alone and lets
        // other resources through. Returning here leaves waiting cookies for a later answer.
        if (FaultSettings::matches(state.dropPaths, path) ||
            (state.pagesDown && ShopSite::isPage(shopRequest.target))) {
            drop(connection, response);
            return HandlerResponse::Handled;
        }
        if (FaultSettings::matches(state.error500Paths, path)) {
            ShopResponse failure;
            failure.status = 500;
            failure.contentType = "text/html; charset=utf-8";
            failure.body = site->error500Page(UrlText::toUtf8(path));
            answerWithCookies(std::move(failure));
            return HandlerResponse::Handled;
        }
        // Paths under /redirect are left out, as each hop would otherwise be wrapped in a new
        // redirect. With 3 hops set, the first answer points to /redirect/2 and carries the
        // original target, query included, in "to".
        if (state.redirectHops > 0 && (segments.empty() || segments[0] != "redirect")) {
            ShopResponse hop;
            hop.status = 302;
            hop.contentType = "text/plain; charset=utf-8";
            std::string location = shopRequest.baseUrl + "/redirect/" +
                                   std::to_string(state.redirectHops - 1) +
                                   "?to=" + UrlText::encodeComponent(request.target);
            hop.headers.emplace_back("Location", location);
            hop.body = "Found: " + location + "\n";
            answerWithCookies(std::move(hop));
            return HandlerResponse::Handled;
        }
        answerWithCookies(site->handle(shopRequest, acceptsGzip));
    } catch (const std::exception& exception) {
        // Starting over discards headers set before the failure, such as a Content-Encoding that
        // would not fit the plain text. The mark for an unread body sits on the connection and
        // still ends it.
        response = httplib::Response();
        response.status = 500;
        response.set_content(std::string("Internal Server Error: ") + exception.what() + "\n", "text/plain");
    }
    return HandlerResponse::Handled;
}

DemoShopServer::DemoShopServer(DemoShopOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

DemoShopServer::~DemoShopServer() {
    stop();
}

// Loads the data, builds the site, opens the log, binds the port and then starts the accept
// thread. Each failure before the thread starts returns false with the reason in error.
bool DemoShopServer::start(std::string& error) {
    Impl& impl = *impl_;
    std::string directory =
        impl.options.dataDirectory.empty() ? defaultDataDirectory() : impl.options.dataDirectory;
    impl.data = ShopData::load(directory, impl.options.generatedStores, error);
    if (!impl.data) {
        return false;
    }
    if (impl.options.testHooks && !impl.data->hasTestHooks()) {
        error = "the data folder " + directory + " has no test hooks page (templates/test-hooks.html)";
        return false;
    }
    impl.data->enableTestHooks(impl.options.testHooks);
    impl.site = std::make_unique<ShopSite>(*impl.data);
    if (!impl.log.open(impl.options.logPath)) {
        error = "cannot open the request log " + impl.options.logPath + ": " + std::strerror(errno);
        return false;
    }

    impl.server = std::make_unique<LoopbackServer>();
    LoopbackServer& server = *impl.server;
    // Browsers and the app keep several connections open; each one holds a worker while it waits.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    server.set_keep_alive_max_count(100);
    server.set_keep_alive_timeout(5);
    server.set_payload_max_length(64 * 1024);
    // SO_REUSEADDR only: with SO_REUSEPORT a second shop on the same port would start silently.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // The handlers hold references to the Impl, which stays in place until the destructor has
    // called stop() and the workers have ended.
    server.set_pre_routing_handler([&impl](const httplib::Request& request, httplib::Response& response) {
        return impl.handle(request, response);
    });
    // The answers cpp-httplib makes itself (400 for a request it cannot parse, 414 for a long one).
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
            // Answers from handle() that went through send() already have a type and keep their
            // body. What is left gets a short text and closes the connection.
            if (!response.has_header("Content-Type")) {
                const char* reason = response.status == 400   ? " Bad Request"
                                     : response.status == 414 ? " URI Too Long"
                                     : response.status == 413 ? " Payload Too Large"
                                                              : "";
                response.set_content(std::to_string(response.status) + reason + "\n",
                                     "text/plain; charset=utf-8");
                response.set_header("Connection", "close");
            }
            return httplib::Server::HandlerResponse::Handled;
        }));
    // handle() catches std::exception itself, so this is for anything else that is thrown.
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            response.status = 500;
            response.set_content("Internal Server Error\n", "text/plain; charset=utf-8");
        });
    // Nothing was parsed, so "-" stands in for the method and the whole first line for the target.
    // Headers are listed as far as they arrived.
    server.onUnparsedRequest = [&impl](const Connection& connection) {
        std::string firstLine = connection.recorded.substr(0, connection.recorded.find('\n'));
        if (!firstLine.empty() && firstLine.back() == '\r') {
            firstLine.pop_back();
        }
        impl.log.write("-", firstLine, rawHeaders(connection.recorded));
    };

    const char* host = "127.0.0.1";
    // Port 0 lets the system pick a free port. The other branch maps success and failure to the
    // same form, a port or -1, so one test below covers both.
    if (impl.options.port == 0) {
        impl.port = server.bind_to_any_port(host);
    } else {
        impl.port = server.bind_to_port(host, impl.options.port) ? impl.options.port : -1;
    }
    if (impl.port <= 0) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(impl.options.port) + " (is the port in use?)";
        return false;
    }
    // Set before the thread starts, because a request arriving at once would otherwise see the
    // server as stopped and skip its delay.
    impl.running = true;
    impl.listener = std::thread([&server] { server.listen_after_bind(); });
    // cpp-httplib's stop() does nothing until its accept loop runs; waiting for it here makes a stop()
    // right after start() work.
    for (int i = 0; i < 5000 && !server.is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int DemoShopServer::port() const {
    return impl_->port;
}

// May be called repeatedly, and before start(): a missing server and a finished thread are passed
// over. It must not be called from a request handler, since the join waits for the workers to end.
void DemoShopServer::stop() {
    std::lock_guard lock(impl_->stopMutex);
    // Cleared first, so that workers held in pause() let go before the join waits for them.
    impl_->running = false;
    if (impl_->server) {
        impl_->server->stop();
    }
    if (impl_->listener.joinable()) {
        impl_->listener.join();
    }
}

// Tries the folder belonging to the program's own installation, then a build tree, then the path
// fixed at compile time. The file system calls report through an error code instead of throwing,
// so a folder that cannot be examined counts as absent.
std::string DemoShopServer::defaultDataDirectory() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    // The link names the running program itself, so the result does not depend on the working
    // directory. If it cannot be read, program stays empty and both lookups are passed over.
    fs::path program = fs::read_symlink("/proc/self/exe", ignored);
    if (!program.empty()) {
        // Two levels up is the installation prefix: /opt/shop/bin/program gives /opt/shop, to
        // which the relative data folder is added.
        fs::path installed = program.parent_path().parent_path() / ZELK_DEMO_SHOP_RELATIVE_DATA_DIR;
        if (fs::is_directory(installed, ignored)) {
            return installed.string();
        }
    }
    // In a build tree (the nearest folder above the program with CMake's cache), the tree's link to the
    // source's data.
    for (fs::path folder = program.parent_path(); !program.empty() && folder.has_relative_path();
         folder = folder.parent_path()) {
        if (fs::is_regular_file(folder / "CMakeCache.txt", ignored)) {
            const fs::path data = folder / ZELK_DEMO_SHOP_BUILD_DATA_DIR;
            if (fs::is_directory(data, ignored)) {
                return data.string();
            }
            // The nearest build tree decides: if it has no data folder, outer ones are not tried.
            break;
        }
    }
    // Returned without testing that it exists.
    return ZELK_DEMO_SHOP_INSTALLED_DATA_DIR;
}

}  // namespace zelk::demoshop
