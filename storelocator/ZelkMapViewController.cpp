#include "storelocator/ZelkMapViewController.h"

#include <limits>

#include "platform/Log.h"
#include "storelocator/MapGeometry.h"
#include "storelocator/StoreDirectory.h"
#include "storelocator/ZelkStoreDetailViewController.h"

namespace zelk {

std::shared_ptr<ZelkMapViewController> ZelkMapViewController::create(Collaborators collaborators) {
    return std::shared_ptr<ZelkMapViewController>(new ZelkMapViewController(collaborators));
}

ZelkMapViewController::ZelkMapViewController(Collaborators collaborators)
    : httpClient_(collaborators.httpClient),
      jsonReader_(collaborators.jsonReader),
      progressOverlay_(collaborators.progressOverlay),
      viewFactory_(collaborators.viewFactory),
      screenHost_(collaborators.screenHost) {}

ZelkMapViewController::~ZelkMapViewController() {
    if (map_ != nullptr) {
        map_->setDelegate(nullptr);
    }
}

void ZelkMapViewController::viewDidLoad() {
    if (map_ != nullptr) {
        map_->setDelegate(this);
    }
    copyBarFromMainViewController();
    stores_.emplace();
    downloadStoreLocations();
}

void ZelkMapViewController::copyBarFromMainViewController() {
    if (mainViewController_ == nullptr || screenView_ == nullptr) {
        return;
    }
    screenView_->setBarTitles(mainViewController_->barTitles());
    std::optional<std::string> count = mainViewController_->basketBadgeText();
    if (count && *count != "0") {
        basketBadge_ = std::move(count);
    }
    screenView_->setBasketBadge(basketBadge_);
}

void ZelkMapViewController::downloadStoreLocations() {
    progressOverlay_.show();
    if (!storeLocatorURL_) {
        // No URL, no request: it ends as a failed one would, so the overlay does not stay up.
        storeDirectoryDidFail(HttpError{"no store directory URL"});
        return;
    }
    std::shared_ptr<ZelkMapViewController> self = shared_from_this();
    httpClient_.sendAsynchronousGet(
        *storeLocatorURL_, [self](const HttpResponse& response) { self->storeDirectoryDidArrive(response); },
        [self](const HttpError& error) { self->storeDirectoryDidFail(error); },
        HttpRequestOptions{.maxBodySize = kMaxDirectorySize, .deadline = std::nullopt});
}

void ZelkMapViewController::storeDirectoryDidArrive(const HttpResponse& response) {
    // After the screen was left there is no list and no map to fill.
    if (stores_) {
        const std::optional<JsonValue> document = jsonReader_.parse(response.body).value;
        for (const JsonValue& entry : StoreDirectory::storeEntries(document)) {
            const std::optional<std::string> locale =
                mainViewController_ != nullptr ? mainViewController_->currentLocale() : std::nullopt;
            if (auto store = StoreDirectory::storeFromEntry(entry, locale)) {
                stores_->push_back(std::move(store));
                if (map_ != nullptr) {
                    map_->setShowsUserLocation(true);
                }
            }
        }
        if (map_ != nullptr) {
            map_->addAnnotations(
                std::vector<std::shared_ptr<MapAnnotation>>(stores_->begin(), stores_->end()));
        }
    }
    progressOverlay_.dismiss();
}

void ZelkMapViewController::storeDirectoryDidFail(const HttpError& error) {
    progressOverlay_.dismiss();
    if (error.kind == HttpError::Kind::bodyTooLarge) {
        // Trying again cannot help: the shop has to serve a smaller directory.
        zelkLog("store directory too large: %s", error.description.c_str());
        viewFactory_.showAlert(kDownloadErrorTitle, kDirectoryTooLargeMessage, kDownloadErrorButton);
        return;
    }
    viewFactory_.showAlert(kDownloadErrorTitle, kDownloadErrorMessage, kDownloadErrorButton);
}

std::unique_ptr<AnnotationView> ZelkMapViewController::mapViewViewForAnnotation(
    MapView& mapView, const std::shared_ptr<MapAnnotation>& annotation) {
    if (dynamic_cast<const UserLocation*>(annotation.get()) != nullptr) {
        return nullptr;
    }
    if (auto reused = mapView.dequeueReusableAnnotationViewWithIdentifier(kPinReuseIdentifier)) {
        reused->setAnnotation(annotation);
        return reused;
    }
    std::unique_ptr<PinAnnotationView> pin = mapView.makePinAnnotationView(annotation, kPinReuseIdentifier);
    if (!pin) {
        return nullptr;
    }
    pin->setAnimatesDrop(true);
    pin->setCanShowCallout(true);
    // The map view may keep the pin after this screen has gone.
    pin->setRightCalloutDetailDisclosureButton([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->showStoreInfo();
        }
    });
    return pin;
}

void ZelkMapViewController::mapViewDidUpdateUserLocation(MapView&, const UserLocation& userLocation) {
    if (!stores_) {
        return;
    }
    if (!userLocation.location()) {
        std::vector<Coordinate> coordinates;
        coordinates.reserve(stores_->size());
        for (const auto& store : *stores_) {
            coordinates.push_back(store->coordinate());
        }
        zoomMapViewToFitAnnotationsAnimated(coordinates, true);
        return;
    }

    const Coordinate user = *userLocation.location();
    const std::optional<std::size_t> index = closestStoreIndex(*stores_, user);
    std::shared_ptr<ZelkStore> closest = index ? (*stores_)[*index] : nullptr;
    // No store with a distance: nothing to fit together with the user.
    if (!closest || (foundClosestStore_ && foundClosestStore_ == closest)) {
        return;
    }
    const Coordinate pair[] = {closest->coordinate(), user};
    zoomMapViewToFitAnnotationsAnimated(pair, true);
    foundClosestStore_ = std::move(closest);
    if (map_ != nullptr) {
        map_->setShowsUserLocation(true);
    }
}

std::optional<std::size_t> ZelkMapViewController::closestStoreIndex(
    const std::vector<std::shared_ptr<ZelkStore>>& stores, Coordinate user) {
    std::optional<std::size_t> closest;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < stores.size(); ++i) {
        const double distance = MapGeometry::distanceInMetres(user, stores[i]->coordinate());
        // Strictly smaller: of equal distances the earliest store wins.
        if (distance < best) {
            best = distance;
            closest = i;
        }
    }
    return closest;
}

void ZelkMapViewController::zoomMapViewToFitAnnotationsAnimated(std::span<const Coordinate> annotations,
                                                                bool animated) {
    if (map_ == nullptr) {
        return;
    }
    if (auto region = MapGeometry::regionToFitCoordinates(annotations)) {
        map_->setRegionAnimated(*region, animated);
    }
}

void ZelkMapViewController::showStoreInfo() {
    if (map_ == nullptr) {
        return;
    }
    const std::vector<std::shared_ptr<MapAnnotation>> selected = map_->selectedAnnotations();
    if (selected.empty()) {
        return;
    }
    if (auto store = std::dynamic_pointer_cast<ZelkStore>(selected.front())) {
        screenHost_.performSegueWithIdentifier(kStoreInfoSegue, std::any(store));
    }
}

void ZelkMapViewController::prepareForSegue(const StoryboardSegue& segue, const std::any& sender) {
    if (segue.identifier != kStoreInfoSegue) {
        return;
    }
    auto* detail = dynamic_cast<ZelkStoreDetailViewController*>(segue.destination);
    const auto* store = std::any_cast<std::shared_ptr<ZelkStore>>(&sender);
    if (detail != nullptr && store != nullptr) {
        detail->setStore(*store);
    }
}

void ZelkMapViewController::menuButtonWasClicked(int tag) {
    if (mainViewController_ != nullptr) {
        mainViewController_->barButtonWasClicked(tag);
    }
    if (map_ != nullptr) {
        map_->removeAnnotations(map_->annotations());
    }
    stores_.reset();
    if (map_ != nullptr) {
        map_->setShowsUserLocation(false);
        map_->setDelegate(nullptr);
    }
    map_ = nullptr;
    storeLocatorURL_.reset();
    foundClosestStore_.reset();
    basketBadge_.reset();
    if (screenView_ != nullptr) {
        screenView_->setBasketBadge(std::nullopt);
    }
    if (mainViewController_ != nullptr) {
        mainViewController_->dismissStoreLocatorAnimated(true);
    }
}

bool ZelkMapViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == kInterfaceOrientationPortrait;
}

}  // namespace zelk
