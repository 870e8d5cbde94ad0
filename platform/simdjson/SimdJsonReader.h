#pragma once

#include <memory>

#include "platform/JsonReader.h"

namespace zelk {

// The JSON reader on simdjson. One parser is kept and reused between parses (main thread only).
class SimdJsonReader : public JsonReader {
  public:
    SimdJsonReader();
    ~SimdJsonReader() override;

    JsonParseResult parse(std::string_view bytes) const override;

  private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
};

}  // namespace zelk
