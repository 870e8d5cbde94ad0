// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cctype>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zelk::testing {

// A short, readable name for a case of a parameterised test (GoogleTest allows letters, digits and
// underscores): the case's number, then the start of each text that tells the case apart, in ASCII letters
// and digits. Without it a case is named by its number and a dump of its bytes.
inline std::string parameterName(std::size_t index, std::initializer_list<std::string_view> parts) {
    std::string name = "Case" + std::to_string(index);
    for (std::string_view part : parts) {
        std::string kept;
        for (unsigned char c : part) {
            if (c < 0x80 && std::isalnum(c) && kept.size() < 16) {
                kept.push_back(static_cast<char>(c));
            }
        }
        name += "_" + (kept.empty() ? std::string("x") : kept);
    }
    return name;
}

}  // namespace zelk::testing
