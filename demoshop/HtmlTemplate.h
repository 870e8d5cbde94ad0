// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace zelk::demoshop {

// The page templates of the data folder: "{{name}}" is replaced by the value escaped for HTML (valid UTF-8),
// "{{{name}}}" by the value as it is (markup built by the shop itself). Unknown names become empty.
class HtmlTemplate {
  public:
    static std::string render(std::string_view source, const std::map<std::string, std::string>& values);
    static std::string escape(std::string_view text);
};

}  // namespace zelk::demoshop
