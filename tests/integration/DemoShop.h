// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <glib.h>

#include <string>
#include <vector>

namespace zelk::testing {

// The shop binary on a free port, with its request log in a private folder; killed by its PID.
class DemoShop {
  public:
    explicit DemoShop(std::vector<std::string> extraArguments = {});
    ~DemoShop();
    DemoShop(const DemoShop&) = delete;
    DemoShop& operator=(const DemoShop&) = delete;

    // 0 when the shop did not start.
    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // The path and query of one of the shop's own absolute URLs.
    std::string target(const std::string& url) const {
        return url.compare(0, base().size(), base()) == 0 ? url.substr(base().size()) : "/not-this-shop";
    }

    // The request log: one line per request (method, target, User-Agent, Cookie, Accept-Encoding).
    std::string log() const;

  private:
    GPid pid_ = 0;
    int port_ = 0;
    std::string folder_;
    std::string logPath_;
};

}  // namespace zelk::testing
