// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "platform/JsonValue.h"

namespace zelk {

// Writes a value tree as JSON text (UTF-8). Numbers that are whole and small enough are written without a
// fraction; non-finite numbers, which JSON cannot hold, are written as null.
class JsonWriter {
  public:
    static std::string write(const JsonValue& value, bool pretty = false);
};

}  // namespace zelk
