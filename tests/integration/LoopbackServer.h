// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace zelk::testing {

// A request as it arrived, bytes unchanged.
struct ReceivedRequest {
    std::string method;
    std::string target;  // "/path?query"
    std::string head;    // request line and header lines, each ending in CRLF, without the final empty line
    std::vector<std::pair<std::string, std::string>> headers;  // in order of arrival
    int connection = 0;         // which connection it came on, counted from 0 in order of acceptance
    int indexOnConnection = 0;  // 0 for the first request on its connection

    // Values of every header of that name (case-insensitive), in order.
    std::vector<std::string> headerValues(std::string_view name) const;
    std::optional<std::string> header(std::string_view name) const;
};

// An HTTP/1.1 server on 127.0.0.1 and a free port, for tests: a thread per connection runs the handler for
// each request, so it answers while the test's main thread is blocked. Connections are kept alive unless
// the handler closes them. With a certificate (PEM, certificate and private key) it speaks https.
class LoopbackServer {
  public:
    class Exchange {
      public:
        const ReceivedRequest& request;

        // Raw bytes; false when the client has gone.
        bool write(std::string_view bytes);
        // A complete response with Content-Length; headers are "Name: value" lines without CRLF.
        bool respond(int status, std::string_view body, const std::vector<std::string>& headers = {});
        // Ends the connection once the handler returns (with or without a response).
        void closeConnection() { close_ = true; }
        // Waits, unless the server is stopping; false then.
        bool pause(std::chrono::milliseconds duration);

      private:
        friend class LoopbackServer;
        Exchange(LoopbackServer& server, const ReceivedRequest& received, GOutputStream* output)
            : request(received), server_(server), output_(output) {}
        LoopbackServer& server_;
        GOutputStream* output_;
        bool close_ = false;
    };
    using Handler = std::function<void(Exchange&)>;

    explicit LoopbackServer(Handler handler, std::optional<std::string> certificatePem = std::nullopt);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" (or https) followed by path.
    std::string url(std::string_view path) const;

    std::vector<ReceivedRequest> requests() const;
    int connectionCount() const { return connections_.load(); }

    // Handlers report here how many of them run at once.
    void handlerBegan();
    void handlerEnded();
    int mostConcurrentHandlers() const { return mostConcurrent_.load(); }

  private:
    void acceptLoop();
    void serve(GSocketConnection* connection, int index);

    Handler handler_;
    GTlsCertificate* certificate_ = nullptr;
    GSocketListener* listener_ = nullptr;
    GCancellable* stopping_ = nullptr;
    int port_ = 0;
    std::thread acceptThread_;

    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::vector<std::thread> connectionThreads_;
    std::vector<ReceivedRequest> requests_;
    std::atomic<int> connections_{0};
    std::atomic<int> concurrent_{0};
    std::atomic<int> mostConcurrent_{0};
};

// Runs the default main context until done() is true or the time is up; returns done().
bool runMainLoopUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
// Runs the default main context for this long.
void runMainLoopFor(std::chrono::milliseconds duration);

}  // namespace zelk::testing
