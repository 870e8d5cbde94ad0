// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/MapView.h"

namespace zelk::testing {

// A pin that records how the screen set it up; pressDetailButton() is a press on its callout's button.
class FakePinAnnotationView : public PinAnnotationView {
  public:
    FakePinAnnotationView(std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier)
        : annotation_(std::move(annotation)), reuseIdentifier_(std::move(reuseIdentifier)) {}

    const std::string& reuseIdentifier() const override { return reuseIdentifier_; }
    std::shared_ptr<MapAnnotation> annotation() const override { return annotation_; }
    void setAnnotation(std::shared_ptr<MapAnnotation> annotation) override {
        annotation_ = std::move(annotation);
    }
    void setAnimatesDrop(bool animatesDrop) override { this->animatesDrop = animatesDrop; }
    void setCanShowCallout(bool canShowCallout) override { this->canShowCallout = canShowCallout; }
    void setRightCalloutDetailDisclosureButton(std::function<void()> action) override {
        detailAction = std::move(action);
    }
    void setCalloutStatus(const std::optional<std::string>& status) override { calloutStatus = status; }

    // False when the pin has no detail button.
    bool pressDetailButton();

    bool animatesDrop = false;
    bool canShowCallout = false;
    std::function<void()> detailAction;
    std::optional<std::string> calloutStatus;

  private:
    std::shared_ptr<MapAnnotation> annotation_;
    std::string reuseIdentifier_;
};

// A map that shows every annotation at once: showAnnotations() asks the delegate for the views of the
// annotations that have none yet, as a map does when they come into sight. Removed annotations leave their
// views in the reuse queue. Position updates reach the delegate only while the user's position is shown.
class FakeMapView : public MapView {
  public:
    struct RegionChange {
        CoordinateRegion region;
        bool animated = false;
    };

    void setDelegate(MapViewDelegate* delegate) override { this->delegate = delegate; }
    std::vector<std::shared_ptr<MapAnnotation>> annotations() const override { return annotations_; }
    void addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) override;
    void removeAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) override;
    std::vector<std::shared_ptr<MapAnnotation>> selectedAnnotations() const override { return selected; }
    bool showsUserLocation() const override { return showsUserLocation_; }
    void setShowsUserLocation(bool shows) override { showsUserLocation_ = shows; }
    CoordinateRegion region() const override { return region_; }
    void setRegionAnimated(const CoordinateRegion& region, bool animated) override;
    std::unique_ptr<AnnotationView> dequeueReusableAnnotationViewWithIdentifier(
        const std::string& reuseIdentifier) override;
    std::unique_ptr<PinAnnotationView> makePinAnnotationView(std::shared_ptr<MapAnnotation> annotation,
                                                             const std::string& reuseIdentifier) override;

    // Asks the delegate for a view of each annotation without one; returns how many it was asked for.
    std::size_t showAnnotations();
    // The view shown for the annotation, or nullptr.
    AnnotationView* viewFor(const MapAnnotation* annotation) const;
    // Sends a position update to the delegate if the user's position is shown; false otherwise.
    bool updateUserLocation(std::optional<Coordinate> location);

    MapViewDelegate* delegate = nullptr;
    std::vector<std::shared_ptr<MapAnnotation>> selected;
    std::vector<RegionChange> regionChanges;
    std::vector<int> addAnnotationsCalls;  // the number of annotations of each call
    std::size_t pinsMade = 0;
    std::map<std::string, std::vector<std::unique_ptr<AnnotationView>>> reuseQueue;

  private:
    std::vector<std::shared_ptr<MapAnnotation>> annotations_;
    std::map<const MapAnnotation*, std::unique_ptr<AnnotationView>> views_;
    bool showsUserLocation_ = false;
    CoordinateRegion region_{Coordinate{62.0, 15.0}, CoordinateSpan{20.0, 20.0}};
};

}  // namespace zelk::testing
