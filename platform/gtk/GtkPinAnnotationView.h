// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>
#include <shumate/shumate.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/MapView.h"
#include "platform/glib/GObjectPtr.h"

namespace zelk {

// A PinAnnotationView on a ShumateMarker that carries the pin's picture, with its tip on the annotation's
// coordinate. The callout is a popover on the marker with the annotation's title and subtitle and, when
// asked for, a detail button; the map view opens and closes it as the marker is selected and unselected.
// The pin's accessible name is its annotation's title.
class GtkPinAnnotationView : public PinAnnotationView {
  public:
    GtkPinAnnotationView(std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier);
    ~GtkPinAnnotationView() override;
    GtkPinAnnotationView(const GtkPinAnnotationView&) = delete;
    GtkPinAnnotationView& operator=(const GtkPinAnnotationView&) = delete;

    const std::string& reuseIdentifier() const override { return reuseIdentifier_; }
    std::shared_ptr<MapAnnotation> annotation() const override { return annotation_; }
    void setAnnotation(std::shared_ptr<MapAnnotation> annotation) override;
    void setAnimatesDrop(bool animatesDrop) override { animatesDrop_ = animatesDrop; }
    void setCanShowCallout(bool canShowCallout) override { canShowCallout_ = canShowCallout; }
    void setRightCalloutDetailDisclosureButton(std::function<void()> action) override;
    void setCalloutStatus(const std::optional<std::string>& status) override;

    ShumateMarker* marker() const { return marker_.get(); }
    GtkWidget* widget() const { return GTK_WIDGET(marker_.get()); }
    bool animatesDrop() const { return animatesDrop_; }
    // Whether a selection opens a callout: asked for, and there is a title to show.
    bool showsCallout() const;
    void openCallout();
    void closeCallout();
    bool calloutIsOpen() const;
    // The map the callout stays inside and its viewport, not owned; until they are set the callout stands
    // centred above the pin.
    void setCalloutArea(GtkWidget* map, ShumateViewport* viewport) {
        calloutArea_ = map;
        calloutViewport_ = viewport;
    }
    // Puts the open callout where it stays whole inside its area: above or below the pin, shifted sideways
    // as far as needed. The map view calls it again whenever the pin has moved.
    void placeCallout();
    // Called when the callout closes by itself (a click elsewhere, Escape).
    void setCalloutClosedHandler(std::function<void()> handler) { calloutClosed_ = std::move(handler); }
    // Called when the pin is picked from the keyboard or by assistive technology rather than clicked
    // (a click goes to the marker layer, which selects the marker itself).
    void setActivateHandler(std::function<void()> handler) { activate_ = std::move(handler); }

  private:
    void buildCallout();
    void fillCallout();
    std::string storeName() const;
    static void onPopoverClosed(GtkPopover* popover, gpointer data);
    static void onActivate(GSimpleAction* action, GVariant* parameter, gpointer data);
    static void onDetailClicked(GtkButton* button, gpointer data);

    GObjectPtr<ShumateMarker> marker_;
    std::shared_ptr<MapAnnotation> annotation_;
    std::string reuseIdentifier_;
    bool animatesDrop_ = false;
    bool canShowCallout_ = false;
    std::function<void()> detailAction_;
    std::function<void()> calloutClosed_;
    std::function<void()> activate_;

    GtkWidget* calloutArea_ = nullptr;
    ShumateViewport* calloutViewport_ = nullptr;
    GtkWidget* popover_ = nullptr;
    GtkWidget* titleLabel_ = nullptr;
    GtkWidget* subtitleLabel_ = nullptr;
    GtkWidget* statusLabel_ = nullptr;
    std::optional<std::string> status_;
    GtkWidget* detailButton_ = nullptr;
};

}  // namespace zelk
