#pragma once

#include <string>

#include "platform/View.h"

namespace zelk {

// A red, white-bordered count badge that sizes itself to its text: 25 by 25 points for one character,
// wider for more. Created at origin (0, 0).
class BadgeView : public View {
  public:
    virtual std::string text() const = 0;
    // Sets the text and resizes the badge to it, keeping its origin.
    virtual void setText(const std::string& text) = 0;
};

}  // namespace zelk
