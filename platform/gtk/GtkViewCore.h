#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "platform/View.h"
#include "platform/glib/GObjectPtr.h"

namespace zelk {

class GtkViewCore;

// What every GTK view adapter offers besides its zelk interface: the core that carries its widget.
class GtkViewAccess {
  public:
    virtual ~GtkViewAccess() = default;
    virtual GtkViewCore& viewCore() = 0;
    virtual const GtkViewCore& viewCore() const = 0;

    // The core of any view made by this platform layer; nullptr for a view from elsewhere.
    static GtkViewCore* coreOf(View& view);
};

// The View behaviour on one GtkWidget.
//
// The layout lives in GtkBuilder files, so most widgets are placed by GTK's boxes; their frame is where
// GTK put them, relative to the superview. A view added with addSubview is instead placed by its frame, as
// an overlay child of the superview's subview layer (a GtkOverlay: the view's own widget or one the layout
// wraps around it). How such a view follows later size changes of its layer is its resizing rule.
class GtkViewCore {
  public:
    enum class Resizing {
        // Left and right margins fixed, width grows with the layer (a field across the top).
        stretchWidth,
        // Size fixed, x kept in proportion to the layer's width (a badge at the middle of its button).
        proportionalX,
    };

    // Holds a reference to widget (taking over a floating one) for as long as the core lives.
    GtkViewCore(View& owner, GtkWidget* widget);
    ~GtkViewCore();
    GtkViewCore(const GtkViewCore&) = delete;
    GtkViewCore& operator=(const GtkViewCore&) = delete;

    GtkWidget* widget() const { return widget_.get(); }
    View& owner() const { return owner_; }

    // Where addSubview puts this view's subviews.
    void setSubviewLayer(GtkOverlay* layer);
    void setResizing(Resizing resizing) { resizing_ = resizing; }
    // Records a subview that the layout already placed (a widget inside this view's widget).
    void adoptLayoutSubview(View& subview);

    Rect frame() const;
    void setFrame(const Rect& frame);
    double alpha() const;
    void setAlpha(double alpha);
    bool isHidden() const;
    void setHidden(bool hidden);
    std::vector<View*> subviews() const { return subviews_; }
    View* superview() const { return superview_; }
    void addSubview(View& view);

  private:
    void detachFromSuperviewBookkeeping();
    Rect effectiveFrame() const;
    void placeInLayer(GtkOverlay* layer, const Rect& frame);
    static gboolean positionOverlayChild(GtkOverlay* overlay, GtkWidget* child, GdkRectangle* allocation,
                                         gpointer data);

    View& owner_;
    GObjectPtr<GtkWidget> widget_;
    GtkOverlay* subviewLayer_ = nullptr;
    View* superview_ = nullptr;
    std::vector<View*> subviews_;
    Resizing resizing_ = Resizing::stretchWidth;

    // The frame of a view that is in no container yet (made by the screen, not yet added).
    std::optional<Rect> detachedFrame_;
    // Set while the view is placed by its frame in a layer.
    GObjectPtr<GtkOverlay> placedIn_;
    Rect placedFrame_;
    double layerWidthWhenPlaced_ = 0;
};

}  // namespace zelk
