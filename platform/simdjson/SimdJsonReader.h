// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "platform/JsonReader.h"

namespace zelk {

// The JSON reader on simdjson's DOM. A parse hands simdjson's document to the value tree without copying
// it; when the tree is released its buffers return to the reader for the next parse of a similar size, so
// repeated parses (suggestions, store directories) neither copy nor fault in fresh memory. Main thread
// only.
class SimdJsonReader : public JsonReader {
  public:
    SimdJsonReader();
    ~SimdJsonReader() override;

    JsonParseResult parse(std::string_view bytes) const override;

    struct State;  // the parser and the spare buffers; shared with the trees it handed out

  private:
    std::shared_ptr<State> state_;
};

}  // namespace zelk
