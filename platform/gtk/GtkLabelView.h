#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "platform/Label.h"
#include "platform/gtk/GtkViewBase.h"

namespace zelk {

// A Label on a GtkLabel. A label that names a control (a bar button's caption) also gives that control
// its accessible name, so that screen readers follow the locale too.
class GtkLabelView : public GtkViewBase<Label> {
  public:
    explicit GtkLabelView(GtkLabel* label, GtkWidget* namedControl = nullptr);

    std::optional<std::string> text() const override { return text_; }
    void setText(const std::optional<std::string>& text) override;

  private:
    std::optional<std::string> text_;
    GtkWidget* namedControl_;
};

}  // namespace zelk
