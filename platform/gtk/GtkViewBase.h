#pragma once

#include <gtk/gtk.h>

#include "platform/View.h"
#include "platform/gtk/GtkViewCore.h"

namespace zelk {

// The View part of a GTK adapter for any view interface (View, Label, Button, ...), on one widget.
template <typename Interface>
class GtkViewBase : public Interface, public GtkViewAccess {
  public:
    explicit GtkViewBase(GtkWidget* widget) : core_(*this, widget) {}

    GtkViewCore& viewCore() override { return core_; }
    const GtkViewCore& viewCore() const override { return core_; }
    GtkWidget* widget() const { return core_.widget(); }

    Rect frame() const override { return core_.frame(); }
    void setFrame(const Rect& frame) override { core_.setFrame(frame); }
    double alpha() const override { return core_.alpha(); }
    void setAlpha(double alpha) override { core_.setAlpha(alpha); }
    bool isHidden() const override { return core_.isHidden(); }
    void setHidden(bool hidden) override { core_.setHidden(hidden); }
    std::vector<View*> subviews() const override { return core_.subviews(); }
    View* superview() const override { return core_.superview(); }
    void addSubview(View& view) override { core_.addSubview(view); }

  private:
    GtkViewCore core_;
};

// A plain view: a widget of the layout, or a container made by the screen.
using GtkWidgetView = GtkViewBase<View>;

}  // namespace zelk
