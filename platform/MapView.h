// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/MapAnnotation.h"

namespace zelk {

class MapView;

// The user's own position as the map view reports it. The map view draws its own marker for it; no
// delegate view is asked for. An update may carry no location (the position is not known yet).
class UserLocation final : public MapAnnotation {
  public:
    explicit UserLocation(std::optional<Coordinate> location = std::nullopt) : location_(location) {}

    const std::optional<Coordinate>& location() const { return location_; }

    Coordinate coordinate() const override { return location_.value_or(Coordinate{}); }
    std::optional<std::string_view> title() const override { return std::nullopt; }
    std::optional<std::string_view> subtitle() const override { return std::nullopt; }

  private:
    std::optional<Coordinate> location_;
};

// What draws one annotation on the map. The map view owns it while it is shown and keeps it for reuse,
// under its reuse identifier, once its annotation has gone out of sight or off the map.
class AnnotationView {
  public:
    virtual ~AnnotationView() = default;
    virtual const std::string& reuseIdentifier() const = 0;
    virtual std::shared_ptr<MapAnnotation> annotation() const = 0;
    virtual void setAnnotation(std::shared_ptr<MapAnnotation> annotation) = 0;
};

// A pin standing on its annotation's coordinate, in the platform's default colour.
class PinAnnotationView : public AnnotationView {
  public:
    // Whether the pin drops onto the map with an animation when it appears.
    virtual void setAnimatesDrop(bool animatesDrop) = 0;
    // Whether a tap on the pin selects its annotation and opens a callout with the annotation's title and
    // subtitle (empty texts for absent ones).
    virtual void setCanShowCallout(bool canShowCallout) = 0;
    // Puts a detail-disclosure button at the right of the callout; a press on it runs action.
    virtual void setRightCalloutDetailDisclosureButton(std::function<void()> action) = 0;
    // A line under the callout's texts (the store's opening status), or none.
    virtual void setCalloutStatus(const std::optional<std::string>& status) = 0;
};

// Reports of the map view, on the main thread.
class MapViewDelegate {
  public:
    virtual ~MapViewDelegate() = default;
    // The view for an annotation about to be shown; nullptr gives the map view's standard marker. The
    // returned view belongs to the map view from then on.
    virtual std::unique_ptr<AnnotationView> mapViewViewForAnnotation(
        MapView& mapView, const std::shared_ptr<MapAnnotation>& annotation) = 0;
    // Each update of the user's position while the map shows it.
    virtual void mapViewDidUpdateUserLocation(MapView& mapView, const UserLocation& userLocation) = 0;
    // The region shown has changed (by the user or by setRegionAnimated), once the change has settled.
    virtual void mapViewRegionDidChange(MapView&) {}
};

// A slippy map with annotations, their selection, the user's position and a region to show. What it draws
// for the annotations out of sight, or for many close together, is its own business: it asks its delegate
// for views only of the annotations it shows one by one.
class MapView {
  public:
    virtual ~MapView() = default;

    // Not owned; nullptr stops the reports.
    virtual void setDelegate(MapViewDelegate* delegate) = 0;

    // The annotations added, in the order they were added; the user's position is not among them.
    virtual std::vector<std::shared_ptr<MapAnnotation>> annotations() const = 0;
    // Shares the annotations with the caller (by identity) until they are removed.
    virtual void addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) = 0;
    virtual void removeAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) = 0;
    // The annotations whose callout is open (at most one), first first.
    virtual std::vector<std::shared_ptr<MapAnnotation>> selectedAnnotations() const = 0;

    // While on, the map draws the user's position and reports its updates to the delegate.
    virtual bool showsUserLocation() const = 0;
    virtual void setShowsUserLocation(bool showsUserLocation) = 0;

    virtual CoordinateRegion region() const = 0;
    // Shows at least the region around its centre (the map may show more to keep its aspect ratio).
    virtual void setRegionAnimated(const CoordinateRegion& region, bool animated) = 0;

    // A view that the map view keeps for reuse under that identifier, or nullptr when it has none.
    virtual std::unique_ptr<AnnotationView> dequeueReusableAnnotationViewWithIdentifier(
        const std::string& reuseIdentifier) = 0;
    // A new pin view for the annotation, to be returned from mapViewViewForAnnotation.
    virtual std::unique_ptr<PinAnnotationView> makePinAnnotationView(
        std::shared_ptr<MapAnnotation> annotation, const std::string& reuseIdentifier) = 0;
};

}  // namespace zelk
