/*
 * Stands in for a text view by keeping the last text set and handing it back, with no text
 * distinct from an empty one.
 */
#pragma once

#include <optional>
#include <string>

#include "platform/TextView.h"
#include "tests/fakes/FakeViews.h"

namespace zelk::testing {

class FakeTextView : public FakeViewOf<TextView> {
  public:
    using FakeViewOf::FakeViewOf;
    std::optional<std::string> text() const override { return text_; }
    void setText(const std::optional<std::string>& text) override { text_ = text; }
    std::optional<std::string> text_;
};

}  // namespace zelk::testing
