#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "platform/TextView.h"
#include "platform/gtk/GtkViewBase.h"

namespace zelk {

// A TextView on a GtkTextView of the layout (read-only there: the store details are shown, not edited). A
// text view that captions another view (the telephone caption) also gives that view its accessible name.
class GtkMultilineTextView : public GtkViewBase<TextView> {
  public:
    explicit GtkMultilineTextView(GtkTextView* view, GtkWidget* namedView = nullptr);

    std::optional<std::string> text() const override { return text_; }
    void setText(const std::optional<std::string>& text) override;

  private:
    std::optional<std::string> text_;
    GtkWidget* namedView_;
};

}  // namespace zelk
