#pragma once

#include <string>

#include "platform/BadgeView.h"
#include "platform/gtk/GtkViewBase.h"

namespace zelk {

// The basket badge: a red, white-bordered, glossy pill with the count in white, drawn with Cairo. 25 by
// 25 points for one character, wider for more. Clicks go through it to the button it sits on. Its
// accessible name reads "Basket, 3 items".
class GtkBadgeView : public GtkViewBase<BadgeView> {
  public:
    explicit GtkBadgeView(const std::string& text);

    std::string text() const override { return text_; }
    void setText(const std::string& text) override;

    // The badge's size for a text.
    static double widthForText(GtkWidget* widget, const std::string& text);
    static constexpr double kHeight = 25;

  private:
    std::string text_;
};

}  // namespace zelk
