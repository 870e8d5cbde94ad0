#pragma once

#include <optional>
#include <string>

#include "platform/View.h"

namespace zelk {

// A view of several lines of text (line breaks are "\n").
class TextView : public View {
  public:
    virtual std::optional<std::string> text() const = 0;
    // Absent clears the text.
    virtual void setText(const std::optional<std::string>& text) = 0;
};

}  // namespace zelk
