// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::demoshop {

// What UI tests reach through the control endpoint besides the faults: the latest layout report of a
// page (see data/templates/test-hooks.html) and cookies to set on the next answer. Shared by the server's
// threads.
class TestHooks {
  public:
    // Keeps a page's report (a JSON object with "path", "viewport" and "elements"); false when it is not
    // one.
    bool setLayout(std::string_view json);
    // The latest report with its "sequence" number (1 for the first report), or {"sequence": 0}.
    std::string layoutJson() const;

    // A cookie for the next answer that is not the control endpoint's; false when the name or the value
    // holds characters a cookie cannot.
    bool addCookie(const std::string& name, const std::string& value, long maxAgeSeconds);
    // The Set-Cookie values waiting for an answer; they are given out once.
    std::vector<std::string> takeCookies();

  private:
    mutable std::mutex mutex_;
    std::string layout_;
    long sequence_ = 0;
    std::vector<std::string> cookies_;
};

}  // namespace zelk::demoshop
