#pragma once

#include <optional>
#include <string>

#include "platform/View.h"

namespace zelk {

// A control; its tag tells the screen which action it stands for.
class Button : public View {
  public:
    virtual int tag() const = 0;
    // The title for the normal state; absent clears it.
    virtual void setTitle(const std::optional<std::string>& title) = 0;
};

}  // namespace zelk
