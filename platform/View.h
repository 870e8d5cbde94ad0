#pragma once

#include <vector>

namespace zelk {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;
};

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    bool operator==(const Color&) const = default;
};

// A view of a screen's layout. Frames are in the parent's coordinates, in points. Views are referenced by
// the screens, not owned: the layout (GTK builder or a test's fakes) owns them.
class View {
  public:
    virtual ~View() = default;

    virtual Rect frame() const = 0;
    virtual void setFrame(const Rect& frame) = 0;
    virtual double alpha() const = 0;
    virtual void setAlpha(double alpha) = 0;
    virtual bool isHidden() const = 0;
    virtual void setHidden(bool hidden) = 0;

    // Back to front: the last subview is the topmost.
    virtual std::vector<View*> subviews() const = 0;
    virtual View* superview() const = 0;
    // Moves view from its current parent (if any) to the top of this view; its frame is kept as it is,
    // now relative to this view.
    virtual void addSubview(View& view) = 0;
};

}  // namespace zelk
