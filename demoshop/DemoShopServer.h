// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "demoshop/FaultSwitches.h"

namespace zelk::demoshop {

struct DemoShopOptions {
    int port = 8088;                  // 0 picks a free port
    std::string dataDirectory;        // empty: defaultDataDirectory()
    std::string logPath;              // empty: no request log; "-": standard output
    std::size_t generatedStores = 0;  // 0: the stores of stores.json
    bool testHooks = false;           // pages report their layout (see data/templates/test-hooks.html)
    FaultSettings faults;
};

// The demo shop's HTTP server. It only ever listens on 127.0.0.1.
class DemoShopServer {
  public:
    explicit DemoShopServer(DemoShopOptions options);
    ~DemoShopServer();
    DemoShopServer(const DemoShopServer&) = delete;
    DemoShopServer& operator=(const DemoShopServer&) = delete;

    // Reads the data folder, opens the log and starts listening on a thread of its own. Connections
    // are accepted from the moment it returns true; false with an error text otherwise.
    bool start(std::string& error);
    int port() const;
    // Stops listening, lets the running requests end and returns. Safe to call more than once.
    void stop();

    // The installed data folder when the program runs from an installation, otherwise the source
    // tree's data folder.
    static std::string defaultDataDirectory();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zelk::demoshop
