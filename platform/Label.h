#pragma once

#include <optional>
#include <string>

#include "platform/View.h"

namespace zelk {

class Label : public View {
  public:
    virtual std::optional<std::string> text() const = 0;
    // Absent clears the text.
    virtual void setText(const std::optional<std::string>& text) = 0;
};

}  // namespace zelk
