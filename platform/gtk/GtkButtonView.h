#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/Button.h"
#include "platform/gtk/GtkViewBase.h"

namespace zelk {

// A Button on a GtkButton. The layout gives a button its tag as the button's action target (an integer),
// since GtkBuilder has no other place for it; a button without one has tag 0.
class GtkButtonView : public GtkViewBase<Button> {
  public:
    explicit GtkButtonView(GtkButton* button);
    ~GtkButtonView() override;

    int tag() const override { return tag_; }
    void setTitle(const std::optional<std::string>& title) override;

    // Called on every click, on the main thread.
    void setClickHandler(std::function<void()> handler) { clickHandler_ = std::move(handler); }

  private:
    static void onClicked(GtkButton* button, gpointer data);

    int tag_ = 0;
    gulong clickedHandler_ = 0;
    std::function<void()> clickHandler_;
};

}  // namespace zelk
