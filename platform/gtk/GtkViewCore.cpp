/*
 * Puts the view tree on top of GTK's widget tree: it records superviews and subviews, and reads
 * and sets frame, opacity and visibility on the widget. addSubview moves a widget into the
 * superview's overlay layer, which setSubviewLayer must have set before. From then on the stored
 * frame decides its place: when the overlay lays out its children, positionOverlayChild finds the
 * core through the child's object data and applies the resizing rule. Views are linked by plain
 * pointers, which the destructor clears on both sides.
 */
#include "platform/gtk/GtkViewCore.h"

#include <algorithm>
#include <cmath>

namespace zelk {

namespace {

// Leads from a widget back to its core. There is one slot per widget, so a second core on the same
// widget would replace the first.
constexpr const char* kCoreKey = "zelk-view-core";
// Marks an overlay that already has the position handler.
constexpr const char* kLayerKey = "zelk-subview-layer";

// Takes widget out of whatever GTK container holds it; the caller holds a reference.
void removeFromGtkParent(GtkWidget* widget) {
    // The containers below keep their own pointers to their children, so the child is taken out
    // through the container's call; a bare unparent is left for other kinds of parent.
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (!parent) {
        return;
    }
    if (GTK_IS_OVERLAY(parent)) {
        // An overlay's main child and its overlay children are removed by different calls.
        if (gtk_overlay_get_child(GTK_OVERLAY(parent)) == widget) {
            gtk_overlay_set_child(GTK_OVERLAY(parent), nullptr);
        } else {
            gtk_overlay_remove_overlay(GTK_OVERLAY(parent), widget);
        }
    } else if (GTK_IS_BOX(parent)) {
        gtk_box_remove(GTK_BOX(parent), widget);
    } else if (GTK_IS_BUTTON(parent)) {
        gtk_button_set_child(GTK_BUTTON(parent), nullptr);
    } else if (GTK_IS_FIXED(parent)) {
        gtk_fixed_remove(GTK_FIXED(parent), widget);
    } else if (GTK_IS_CENTER_BOX(parent)) {
        GtkCenterBox* box = GTK_CENTER_BOX(parent);
        // A centre box has no call to remove a given widget, so its slot is looked up and emptied.
        if (gtk_center_box_get_start_widget(box) == widget) {
            gtk_center_box_set_start_widget(box, nullptr);
        } else if (gtk_center_box_get_center_widget(box) == widget) {
            gtk_center_box_set_center_widget(box, nullptr);
        } else {
            gtk_center_box_set_end_widget(box, nullptr);
        }
    } else if (GTK_IS_WINDOW(parent)) {
        gtk_window_set_child(GTK_WINDOW(parent), nullptr);
    } else {
        gtk_widget_unparent(widget);
    }
}

}  // namespace

GtkViewCore* GtkViewAccess::coreOf(View& view) {
    // View and GtkViewAccess are unrelated bases of an adapter, so crossing from one to the other
    // needs dynamic_cast, which gives null for a foreign view.
    auto* access = dynamic_cast<GtkViewAccess*>(&view);
    return access ? &access->viewCore() : nullptr;
}

GtkViewCore::GtkViewCore(View& owner, GtkWidget* widget)
    : owner_(owner), widget_(GObjectPtr<GtkWidget>::sink(widget)) {
    // GtkViewBase passes itself as owner while still under construction, so the constructor stores
    // the reference and calls nothing on it.
    g_object_set_data(G_OBJECT(widget_.get()), kCoreKey, this);
}

GtkViewCore::~GtkViewCore() {
    // The subviews' widgets stay where they are; they just forget this superview.
    for (View* subview : subviews_) {
        if (GtkViewCore* core = GtkViewAccess::coreOf(*subview)) {
            core->superview_ = nullptr;
        }
    }
    if (superview_) {
        if (GtkViewCore* parent = GtkViewAccess::coreOf(*superview_)) {
            std::erase(parent->subviews_, &owner_);
        }
    }
    // A view placed by its frame was added by the screen; it leaves the screen with its adapter.
    if (placedIn_ && gtk_widget_get_parent(widget_.get()) == GTK_WIDGET(placedIn_.get())) {
        // The parent is checked because the widget may have been moved by other code since it was
        // placed.
        gtk_overlay_remove_overlay(placedIn_.get(), widget_.get());
    }
    // The widget can outlive the core, and positionOverlayChild would then follow a dangling
    // pointer.
    g_object_set_data(G_OBJECT(widget_.get()), kCoreKey, nullptr);
}

void GtkViewCore::setSubviewLayer(GtkOverlay* layer) {
    // No reference is taken: the layer must live as long as this view takes subviews.
    subviewLayer_ = layer;
    // The handler is connected once per overlay, even if several cores share it or it is set
    // again. It gets no core as data, so it need not be disconnected when one dies.
    if (layer && !g_object_get_data(G_OBJECT(layer), kLayerKey)) {
        g_object_set_data(G_OBJECT(layer), kLayerKey, GINT_TO_POINTER(1));
        g_signal_connect(layer, "get-child-position", G_CALLBACK(&GtkViewCore::positionOverlayChild),
                         nullptr);
    }
}

void GtkViewCore::adoptLayoutSubview(View& subview) {
    GtkViewCore* core = GtkViewAccess::coreOf(subview);
    if (!core) {
        return;
    }
    // Leaving the old superview first keeps the view in one list at a time, also when it is
    // adopted twice. Its widget is not moved.
    core->detachFromSuperviewBookkeeping();
    core->superview_ = &owner_;
    subviews_.push_back(&subview);
}

Rect GtkViewCore::effectiveFrame() const {
    Rect frame = placedFrame_;
    const double layerWidth = placedIn_ ? gtk_widget_get_width(GTK_WIDGET(placedIn_.get())) : 0;
    // Until both widths are known there is nothing to compare, and the ratio below would divide by
    // zero.
    if (layerWidthWhenPlaced_ <= 0 || layerWidth <= 0) {
        return frame;
    }
    switch (resizing_) {
        case Resizing::stretchWidth:
            // A frame 300 wide placed in a layer of 320 becomes 460 wide when the layer grows to
            // 480. The floor of 0 matters when the layer shrinks by more than the frame's width.
            frame.width = std::max(0.0, frame.width + layerWidth - layerWidthWhenPlaced_);
            break;
        case Resizing::proportionalX:
            // An x of 100 in a layer of 200 becomes 150 when the layer is 300 wide.
            frame.x = frame.x * layerWidth / layerWidthWhenPlaced_;
            break;
    }
    return frame;
}

Rect GtkViewCore::frame() const {
    // The sources are tried in order: the stored frame of a placed view, the last frame set on a
    // view without a parent, then the bounds GTK gave the widget.
    if (placedIn_) {
        return effectiveFrame();
    }
    if (detachedFrame_ && !gtk_widget_get_parent(widget_.get())) {
        return *detachedFrame_;
    }
    GtkWidget* reference = nullptr;
    if (superview_) {
        if (GtkViewCore* parent = GtkViewAccess::coreOf(*superview_)) {
            reference = parent->widget_.get();
        }
    }
    if (!reference) {
        reference = gtk_widget_get_parent(widget_.get());
    }
    graphene_rect_t bounds;
    // This fails when the two widgets share no ancestor; the size request then stands in, with an
    // unset -1 read as 0.
    if (reference && gtk_widget_compute_bounds(widget_.get(), reference, &bounds)) {
        return Rect{bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
    }
    int width = 0;
    int height = 0;
    gtk_widget_get_size_request(widget_.get(), &width, &height);
    return Rect{0, 0, static_cast<double>(std::max(width, 0)), static_cast<double>(std::max(height, 0))};
}

void GtkViewCore::setFrame(const Rect& frame) {
    if (placedIn_) {
        placedFrame_ = frame;
        // The new frame is meant for the layer's present width, so resizing is reckoned from here
        // on.
        layerWidthWhenPlaced_ = gtk_widget_get_width(GTK_WIDGET(placedIn_.get()));
        // Makes the overlay ask positionOverlayChild again.
        gtk_widget_queue_allocate(GTK_WIDGET(placedIn_.get()));
        return;
    }
    if (!gtk_widget_get_parent(widget_.get())) {
        // There is no return here: the size request is set as well, so the size still counts once
        // the widget is in a container.
        detachedFrame_ = frame;
    }
    // GTK's boxes decide where a widget of the layout goes; its size is all a frame can ask for.
    gtk_widget_set_size_request(widget_.get(), static_cast<int>(std::lround(frame.width)),
                                static_cast<int>(std::lround(frame.height)));
}

double GtkViewCore::alpha() const {
    return gtk_widget_get_opacity(widget_.get());
}

void GtkViewCore::setAlpha(double alpha) {
    gtk_widget_set_opacity(widget_.get(), std::clamp(alpha, 0.0, 1.0));
}

bool GtkViewCore::isHidden() const {
    // This is the widget's own flag: a view inside a hidden superview does not count as hidden.
    return !gtk_widget_get_visible(widget_.get());
}

void GtkViewCore::setHidden(bool hidden) {
    // A hidden widget takes no room in a GTK box, so its neighbours move up.
    gtk_widget_set_visible(widget_.get(), !hidden);
}

void GtkViewCore::addSubview(View& view) {
    GtkViewCore* core = GtkViewAccess::coreOf(view);
    if (!core || core == this) {
        return;
    }
    if (!subviewLayer_) {
        g_warning("zelk: a view without a subview layer cannot take subviews");
        return;
    }
    // The frame is kept as it is, now relative to this view.
    const Rect frame = core->frame();
    // This must follow the reading of the frame, since it clears placedIn_, on which frame()
    // depends.
    core->detachFromSuperviewBookkeeping();
    // removeFromGtkParent needs its caller to hold a reference, as the old parent drops its own.
    const GObjectPtr<GtkWidget> moving = core->widget_;
    removeFromGtkParent(moving.get());
    // The widget must have no parent by now, or the overlay would not take it.
    core->placeInLayer(subviewLayer_, frame);
    core->superview_ = &owner_;
    subviews_.push_back(&view);
}

void GtkViewCore::detachFromSuperviewBookkeeping() {
    if (superview_) {
        if (GtkViewCore* parent = GtkViewAccess::coreOf(*superview_)) {
            std::erase(parent->subviews_, &owner_);
        }
        superview_ = nullptr;
    }
    // The widget itself stays in the overlay; moving it is up to the caller.
    placedIn_.reset();
}

void GtkViewCore::placeInLayer(GtkOverlay* layer, const Rect& frame) {
    // The frame decides the allocation (positionOverlayChild); GTK's alignment must not shrink it again.
    gtk_widget_set_halign(widget_.get(), GTK_ALIGN_FILL);
    gtk_widget_set_valign(widget_.get(), GTK_ALIGN_FILL);
    gtk_overlay_add_overlay(layer, widget_.get());
    placedIn_ = GObjectPtr<GtkOverlay>::retain(layer);
    placedFrame_ = frame;
    // This is 0 if the layer has not been laid out yet; positionOverlayChild then fills it in.
    layerWidthWhenPlaced_ = gtk_widget_get_width(GTK_WIDGET(layer));
}

gboolean GtkViewCore::positionOverlayChild(GtkOverlay* overlay, GtkWidget* child, GdkRectangle* allocation,
                                           gpointer) {
    auto* core = static_cast<GtkViewCore*>(g_object_get_data(G_OBJECT(child), kCoreKey));
    // FALSE leaves the child to the overlay's default placement, for widgets without a core or not
    // placed here by frame.
    if (!core || core->placedIn_.get() != overlay) {
        return FALSE;
    }
    if (core->layerWidthWhenPlaced_ <= 0) {
        // Placed in a layer that had no size yet (a container not yet on screen): its first size is the one
        // the frame was meant for.
        core->layerWidthWhenPlaced_ = gtk_widget_get_width(GTK_WIDGET(overlay));
    }
    const Rect frame = core->effectiveFrame();
    int minimumWidth = 0;
    int minimumHeight = 0;
    gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, &minimumWidth, nullptr, nullptr, nullptr);
    gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, -1, &minimumHeight, nullptr, nullptr, nullptr);
    allocation->x = static_cast<int>(std::lround(frame.x));
    allocation->y = static_cast<int>(std::lround(frame.y));
    // GTK complains about an allocation below a widget's minimum. A frame 20 wide with a minimum
    // of 32 gets 32 and grows to the right, as x stays.
    allocation->width = std::max(static_cast<int>(std::lround(frame.width)), minimumWidth);
    allocation->height = std::max(static_cast<int>(std::lround(frame.height)), minimumHeight);
    return TRUE;
}

}  // namespace zelk
