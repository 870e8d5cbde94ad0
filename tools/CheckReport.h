// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/JsonValue.h"

namespace zelk {

// What one zelk-check command found: a JSON document for --json, the same facts as text for people, the
// warnings, and whether the app would get something usable.
struct CheckReport {
    JsonValue document;
    std::string text;
    std::vector<std::string> warnings;
    bool usable = true;
    // For a source fetched over HTTP: what the server answered (status, content type), said before anything
    // the body was found to be.
    std::optional<JsonValue> http;
    std::string httpLine;

    void warn(std::string warning) { warnings.push_back(std::move(warning)); }
};

}  // namespace zelk
