// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fakes/FakeMapView.h"

#include <algorithm>

namespace zelk::testing {

// Plays the map's side of the conversation with its delegate. Added annotations are only
// collected; showAnnotations() asks the delegate for their views and keeps each one in views_
// under its annotation's address. Removing an annotation moves its view into reuseQueue, where a
// later dequeue under the same identifier can take it back instead of a new pin being made.
// Without a delegate no views are asked for and position updates go nowhere.
bool FakePinAnnotationView::pressDetailButton() {
    if (!detailAction) {
        return false;
    }
    // A copy: the action may lead to this pin's removal.
    auto action = detailAction;
    action();
    return true;
}

void FakeMapView::addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) {
    annotations_.insert(annotations_.end(), annotations.begin(), annotations.end());
    addAnnotationsCalls.push_back(static_cast<int>(annotations.size()));
}

void FakeMapView::removeAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) {
    for (const auto& annotation : annotations) {
        // Drops each entry holding this pointer, so an annotation that was added twice is gone
        // after one removal.
        std::erase(annotations_, annotation);
        std::erase(selected, annotation);
        if (auto found = views_.find(annotation.get()); found != views_.end()) {
            // The view is moved out first, because erasing the entry would otherwise destroy it.
            std::unique_ptr<AnnotationView> view = std::move(found->second);
            views_.erase(found);
            // A queued view must not keep the removed annotation alive or report it to whoever
            // reuses the view.
            view->setAnnotation(nullptr);
            const std::string identifier = view->reuseIdentifier();
            reuseQueue[identifier].push_back(std::move(view));
        }
    }
}

void FakeMapView::setRegionAnimated(const CoordinateRegion& region, bool animated) {
    region_ = region;
    regionChanges.push_back(RegionChange{region, animated});
}

std::unique_ptr<AnnotationView> FakeMapView::dequeueReusableAnnotationViewWithIdentifier(
    const std::string& reuseIdentifier) {
    auto found = reuseQueue.find(reuseIdentifier);
    if (found == reuseQueue.end() || found->second.empty()) {
        return nullptr;
    }
    // The view queued last is handed out first, and ownership passes to the caller.
    std::unique_ptr<AnnotationView> view = std::move(found->second.back());
    found->second.pop_back();
    return view;
}

std::unique_ptr<PinAnnotationView> FakeMapView::makePinAnnotationView(
    std::shared_ptr<MapAnnotation> annotation, const std::string& reuseIdentifier) {
    ++pinsMade;
    return std::make_unique<FakePinAnnotationView>(std::move(annotation), reuseIdentifier);
}

std::size_t FakeMapView::showAnnotations() {
    std::size_t asked = 0;
    for (const auto& annotation : annotations_) {
        if (delegate == nullptr || views_.contains(annotation.get())) {
            continue;
        }
        ++asked;
        // A null answer is not stored, so that annotation is asked about again next time. With
        // three new annotations and one null answer, the first call returns 3 and the second 1.
        if (auto view = delegate->mapViewViewForAnnotation(*this, annotation)) {
            views_[annotation.get()] = std::move(view);
        }
    }
    return asked;
}

AnnotationView* FakeMapView::viewFor(const MapAnnotation* annotation) const {
    auto found = views_.find(annotation);
    // The map keeps ownership; the pointer holds until the annotation is removed.
    return found == views_.end() ? nullptr : found->second.get();
}

bool FakeMapView::updateUserLocation(std::optional<Coordinate> location) {
    if (!showsUserLocation_ || delegate == nullptr) {
        return false;
    }
    // An empty location is passed on too, so a test can report an unknown position.
    delegate->mapViewDidUpdateUserLocation(*this, UserLocation(location));
    return true;
}

}  // namespace zelk::testing
