// SPDX-License-Identifier: GPL-3.0-or-later
#include "storelocator/ZelkMapViewController.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "platform/Log.h"
#include "platform/LoggableUrl.h"
#include "storelocator/MapGeometry.h"
#include "storelocator/StoreDirectory.h"
#include "storelocator/ZelkStoreDetailViewController.h"

namespace zelk {

namespace {

// The point on the unit sphere: of two stores, the one whose vector has the larger product with the user's
// is the closer along the Earth's surface.
std::array<double, 3> unitVector(Coordinate c) {
    // Degrees become radians first, as the trigonometric functions expect. Latitude 0, longitude
    // 90 gives about (0, 1, 0), and latitude 90 gives about (0, 0, 1) whatever the longitude. The
    // length is 1, which is what lets dot() rank stores by nearness.
    const double phi = c.latitude * std::numbers::pi / 180;
    const double lambda = c.longitude * std::numbers::pi / 180;
    return {std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi)};
}

// For two unit vectors this is the cosine of the angle between them: 1 for the same point, 0 a
// quarter of the globe away, -1 for opposite points. It therefore orders distances but is not one.
double dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

// The constructor is private, so std::make_shared cannot reach it. A shared owner has to exist
// before viewDidLoad(), because the download calls shared_from_this().
std::shared_ptr<ZelkMapViewController> ZelkMapViewController::create(Collaborators collaborators) {
    return std::shared_ptr<ZelkMapViewController>(new ZelkMapViewController(collaborators));
}

// The collaborators are kept as references and a plain pointer, so they have to outlive the
// screen. Nothing is started here: the views and the hand-over values are set afterwards, and
// viewDidLoad() begins the work.
ZelkMapViewController::ZelkMapViewController(Collaborators collaborators)
    : httpClient_(collaborators.httpClient),
      jsonReader_(collaborators.jsonReader),
      progressOverlay_(collaborators.progressOverlay),
      viewFactory_(collaborators.viewFactory),
      screenHost_(collaborators.screenHost),
      runLoop_(collaborators.runLoop),
      backgroundQueue_(collaborators.backgroundQueue) {}

// The map holds this object as a plain delegate pointer, so it has to be told before the object
// goes. After leaveStoreLocator() map_ is already null and there is nothing left to detach.
ZelkMapViewController::~ZelkMapViewController() {
    cancelPositionWait();
    if (map_ != nullptr) {
        map_->setDelegate(nullptr);
    }
}

void ZelkMapViewController::viewDidLoad() {
    if (map_ != nullptr) {
        map_->setDelegate(this);
    }
    copyBarFromMainViewController();
    // An engaged stores_, even an empty one, means that the screen is open; the answer, the
    // position updates and the zooms all test it. It has to be engaged before the download starts,
    // or the answer would be dropped.
    stores_.emplace();
    downloadStoreLocations();
}

void ZelkMapViewController::copyBarFromMainViewController() {
    if (mainViewController_ == nullptr || screenView_ == nullptr) {
        return;
    }
    if (const std::optional<MapScreenView::BarTitles> titles = mainViewController_->barTitles()) {
        screenView_->setBarTitles(*titles);
    }
    // A count of "0" is treated like no badge: "3" is copied, while "0" leaves basketBadge_ as it
    // was, which is absent on a first load. The view is told in either case, so it never keeps a
    // badge of its own.
    std::optional<std::string> count = mainViewController_->basketBadgeText();
    if (count && *count != "0") {
        basketBadge_ = std::move(count);
    }
    screenView_->setBasketBadge(basketBadge_);
}

void ZelkMapViewController::downloadStoreLocations() {
    // Each way out takes the overlay down again: storeDirectoryWasRead() after an answer,
    // storeDirectoryDidFail() after an error or without a URL. A new way out has to do the same.
    progressOverlay_.show();
    if (!storeLocatorURL_) {
        // No URL, no request: it ends as a failed one would, so the overlay does not stay up.
        storeDirectoryDidFail(HttpError{"no store directory URL"});
        return;
    }
    // Both handlers hold this pointer, so they can use the screen without a check even if its
    // other owners have let go of it meanwhile.
    std::shared_ptr<ZelkMapViewController> self = shared_from_this();
    zelkDebug("store directory request: %s", loggableUrl(*storeLocatorURL_).c_str());
    httpClient_.sendAsynchronousGet(
        *storeLocatorURL_, [self](HttpResponse& response) { self->storeDirectoryDidArrive(response); },
        [self](const HttpError& error) { self->storeDirectoryDidFail(error); },
        // Sent once: a failed download says so rather than being tried again behind the shopper's back.
        HttpRequestOptions{
            .maxBodySize = kMaxDirectorySize, .deadline = std::nullopt, .resendOnClosedConnection = false});
}

void ZelkMapViewController::storeDirectoryDidArrive(HttpResponse& response) {
    zelkDebug("store directory answer: HTTP %d (%s), %zu bytes", response.status,
              response.contentType.empty() ? "no content type" : response.contentType.c_str(),
              response.body.size());
    // After the screen was left there is no list and no map to fill.
    if (!stores_ || backgroundQueue_ == nullptr) {
        // With the screen left, nothing is parsed and the call only takes the overlay down. With
        // the screen open but no queue, the body is parsed here, on the main thread.
        storeDirectoryWasRead(stores_ ? jsonReader_.parse(response.body).value : std::nullopt);
        return;
    }
    // Read away from the main thread; the overlay stays up meanwhile. The screen is held by the result
    // handed back, never by the work itself, so that it is always let go on the main thread.
    auto handOver = std::make_shared<std::shared_ptr<ZelkMapViewController>>(shared_from_this());
    // The job takes the body by move, so a large directory is not copied, and it refers to the
    // reader and the run loop directly instead of through the screen, which it must not touch on
    // the queue's thread.
    backgroundQueue_->run(
        [handOver, body = std::move(response.body), &reader = jsonReader_, &runLoop = runLoop_] {
            std::optional<JsonValue> document = reader.parse(body).value;
            // The captures of this lambda are const, but what handOver points to is not, so the
            // screen's pointer can be moved out of it. When the job is destroyed on the queue's
            // thread it then holds only an empty pointer, and the last release cannot happen
            // there.
            runLoop.post([self = std::move(*handOver), document = std::move(document)] {
                self->storeDirectoryWasRead(document);
            });
        });
}

void ZelkMapViewController::storeDirectoryWasRead(const std::optional<JsonValue>& document) {
    // Tested again because the screen may have been left while the document was being read on the
    // queue. Then only the overlay is dismissed.
    if (stores_) {
        std::vector<std::shared_ptr<MapAnnotation>> placed;
        for (const JsonValue& entry : StoreDirectory::storeEntries(document)) {
            const std::optional<std::string> locale =
                mainViewController_ != nullptr ? mainViewController_->currentLocale() : std::nullopt;
            if (auto store = StoreDirectory::storeFromEntry(entry, locale)) {
                // A store off the Earth stays in the list (its details can still be read) but has no pin.
                if (MapGeometry::isOnEarth(store->coordinate())) {
                    // The pointer is copied here before the list takes it by move below; the other
                    // way round, an empty pointer would be placed on the map.
                    placed.push_back(store);
                }
                stores_->push_back(std::move(store));
                // The user's position is asked for only once there is a store to relate it to, so
                // an empty directory does not switch it on.
                if (map_ != nullptr && !map_->showsUserLocation()) {
                    map_->setShowsUserLocation(true);
                }
            }
        }
        zelkDebug("store directory: %zu stores, %zu on the map", stores_->size(), placed.size());
        if (const std::size_t unplaced = stores_->size() - placed.size(); unplaced > 0) {
            zelkLog("store directory: %d stores with impossible coordinates, kept off the map",
                    static_cast<int>(unplaced));
        }
        if (map_ != nullptr) {
            map_->addAnnotations(placed);
        }
        updateNearestStores();
        // Once foundClosestStore_ is set the map already shows the user with that store, and a
        // late zoom to all stores would undo it. Without stores there is nothing to wait for.
        if (!stores_->empty() && !foundClosestStore_) {
            positionWait_ = runLoop_.scheduleTimer(kPositionWait, [weak = weak_from_this()] {
                if (auto self = weak.lock()) {
                    // The timer has fired, so its id is forgotten before anything else; otherwise
                    // a later cancelPositionWait() would cancel an id that is no longer pending.
                    // The weak pointer keeps the timer from holding the screen alive.
                    self->positionWait_.reset();
                    self->zoomToAllStores();
                }
            });
        }
    }
    progressOverlay_.dismiss();
}

// May be called at any time and repeatedly: without a pending timer it does nothing, and the id is
// dropped together with the timer.
void ZelkMapViewController::cancelPositionWait() {
    if (positionWait_) {
        runLoop_.cancelTimer(*positionWait_);
        positionWait_.reset();
    }
}

void ZelkMapViewController::zoomToAllStores() {
    if (!stores_) {
        return;
    }
    std::vector<Coordinate> coordinates;
    coordinates.reserve(stores_->size());
    for (const auto& store : *stores_) {
        // The same test that decides which stores get a pin, so one impossible coordinate cannot
        // stretch the region beyond the visible pins.
        if (MapGeometry::isOnEarth(store->coordinate())) {
            coordinates.push_back(store->coordinate());
        }
    }
    zoomMapViewToFitAnnotationsAnimated(coordinates, true);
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
    const auto* store = dynamic_cast<const ZelkStore*>(annotation.get());
    const std::optional<std::string> status = store != nullptr ? statusOf(*store) : std::nullopt;
    // A reused pin keeps its drop, callout and button from when it was made, so only the
    // annotation and the status are renewed. The status is set even when absent, or the pin would
    // show that of the store it stood for before.
    if (auto reused = mapView.dequeueReusableAnnotationViewWithIdentifier(kPinReuseIdentifier)) {
        reused->setAnnotation(annotation);
        if (auto* pin = dynamic_cast<PinAnnotationView*>(reused.get())) {
            pin->setCalloutStatus(status);
        }
        return reused;
    }
    std::unique_ptr<PinAnnotationView> pin = mapView.makePinAnnotationView(annotation, kPinReuseIdentifier);
    if (!pin) {
        return nullptr;
    }
    pin->setAnimatesDrop(true);
    pin->setCanShowCallout(true);
    pin->setCalloutStatus(status);
    // The map view may keep the pin after this screen has gone.
    pin->setRightCalloutDetailDisclosureButton([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            // The button knows no store: showStoreInfo() asks the map for the selected one. That
            // is why the same button stays right when the pin is reused for another store.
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
        zoomToAllStores();
        return;
    }
    // A real position has come, so the timer must not zoom out to all stores over the fit made
    // below.
    cancelPositionWait();

    const Coordinate user = *userLocation.location();
    // Read before userLocation_ is overwritten on the next line, since its absence is the only
    // sign that this is the first position.
    const bool firstPosition = !userLocation_;
    userLocation_ = user;
    if (firstPosition && screenView_ != nullptr) {
        screenView_->setCanCentreOnUser(true);
    }
    updateNearestStores();
    const std::optional<std::size_t> index = closestStoreIndex(*stores_, user);
    std::shared_ptr<ZelkStore> closest = index ? (*stores_)[*index] : nullptr;
    // No store with a distance: nothing to fit together with the user.
    if (!closest || (foundClosestStore_ && foundClosestStore_ == closest)) {
        // Further updates with the same closest store leave the region alone, so the map does not
        // jump back each time the user moves a little. It is fitted again only when another store
        // becomes the closest.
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
    // The great-circle distance falls as the dot product of the two points' unit vectors rises, and the
    // product costs a fraction of the distance: it finds the few stores that can be the closest, and the
    // distance decides among them, strictly smaller first, so that of equal distances the earliest wins.
    const std::array<double, 3> u = unitVector(user);
    std::vector<double> dots(stores.size());
    double bestDot = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < stores.size(); ++i) {
        const Coordinate where = stores[i]->coordinate();
        // A store off the Earth gets NaN, which fails every comparison: it can neither become
        // bestDot nor pass the test in the second loop.
        dots[i] = MapGeometry::isOnEarth(where) ? dot(u, unitVector(where))
                                                : std::numeric_limits<double>::quiet_NaN();
        if (dots[i] > bestDot) {
            bestDot = dots[i];
        }
    }
    // Far wider than the products' rounding, so that no store the distance would prefer is left out.
    constexpr double kTolerance = 1e-9;
    std::optional<std::size_t> closest;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < stores.size(); ++i) {
        // Written as a negated >= so that NaN is skipped too; a plain < would let it through. If
        // no store is on the Earth, bestDot stays minus infinity, all are skipped and the result
        // is absent. Near a product of 1 the tolerance of 1e-9 is an angle of about 4.5e-5
        // radians, some 285 m on the ground, so with a store right beside the user only those
        // within about that range are measured.
        if (!(dots[i] >= bestDot - kTolerance)) {
            continue;
        }
        const double distance = MapGeometry::distanceInMetres(user, stores[i]->coordinate());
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
        // The sender has to hold exactly a std::shared_ptr<ZelkStore>, because prepareForSegue()
        // casts to that type and ignores anything else.
        screenHost_.performSegueWithIdentifier(kStoreInfoSegue, std::any(store));
    }
}

std::optional<std::string> ZelkMapViewController::statusOf(const ZelkStore& store) const {
    const std::optional<std::string> country = store.countryCode();
    return OpeningStatus::statusAtInstant(
        clock_(), store.openingTimesDays().value_or(""), store.openingTimes().value_or(""),
        store.holidayOpeningTimes(), country,
        mainViewController_ != nullptr ? mainViewController_->currentLocale() : std::nullopt);
}

std::string ZelkMapViewController::distanceText(double metres) {
    char text[32];
    // The limits lie where rounding would reach the next unit: 994 gives "990 m", while 995 would
    // round to "1000 m" and gives "1.0 km" instead. Likewise 9949 gives "9.9 km" and 9950 gives
    // "10 km", without a decimal.
    if (metres < 995) {
        std::snprintf(text, sizeof text, "%d m", static_cast<int>(std::lround(metres / 10) * 10));
    } else if (metres < 9950) {
        std::snprintf(text, sizeof text, "%.1f km", metres / 1000);
    } else {
        std::snprintf(text, sizeof text, "%ld km", std::lround(metres / 1000));
    }
    return text;
}

void ZelkMapViewController::nearestStoresSearchTextDidChange(const std::string& text) {
    // Composing first makes a letter followed by a combining accent equal to the single accented
    // letter, and folding then removes case. Text that is not valid UTF-8 makes g_utf8_normalize
    // return null; the filter becomes empty and the list shows stores unfiltered.
    g_autofree char* normal = g_utf8_normalize(text.c_str(), -1, G_NORMALIZE_DEFAULT_COMPOSE);
    g_autofree char* folded = normal != nullptr ? g_utf8_casefold(normal, -1) : nullptr;
    nearestFilter_ = folded != nullptr ? folded : "";
    updateNearestStores();
}

void ZelkMapViewController::mapViewRegionDidChange(MapView&) {
    // Without a position the list follows the map's centre.
    if (!userLocation_) {
        updateNearestStores();
    }
}

void ZelkMapViewController::updateNearestStores() {
    if (!stores_ || screenView_ == nullptr) {
        return;
    }
    std::optional<Coordinate> reference = userLocation_;
    if (!reference && map_ != nullptr) {
        reference = map_->region().center;
    }
    if (!reference) {
        return;
    }
    // searchKeys_[i] belongs to (*stores_)[i], and a differing size is what triggers a rebuild.
    // Code that exchanges stores without changing their number has to clear the keys itself.
    if (!nearestFilter_.empty() && searchKeys_.size() != stores_->size()) {
        searchKeys_.clear();
        searchKeys_.reserve(stores_->size());
        for (const auto& store : *stores_) {
            std::string key(store->title().value_or(""));
            // The line break keeps a search from matching across the end of the name and the start
            // of the address: "Park" with "Lane 1" is not found by "parklane".
            key += '\n';
            key += store->address().value_or("");
            g_autofree char* normal = g_utf8_normalize(key.c_str(), -1, G_NORMALIZE_DEFAULT_COMPOSE);
            g_autofree char* folded = normal != nullptr ? g_utf8_casefold(normal, -1) : nullptr;
            searchKeys_.emplace_back(folded != nullptr ? folded : "");
        }
    }
    // Ranked by the unit vectors' product (the closer, the larger), the earlier store first among equals.
    const std::array<double, 3> u = unitVector(*reference);
    std::vector<std::pair<double, std::size_t>> ranked;
    for (std::size_t i = 0; i < stores_->size(); ++i) {
        // A plain byte search is enough, because the filter and the keys went through the same
        // normalising and folding.
        if (!nearestFilter_.empty() && searchKeys_[i].find(nearestFilter_) == std::string::npos) {
            continue;
        }
        const Coordinate where = (*stores_)[i]->coordinate();
        if (MapGeometry::isOnEarth(where)) {
            // Negated so that ascending order puts the closest first: products 0.9 and 0.7 become
            // -0.9 and -0.7. On a tie the pair compares its index, which puts the earlier store
            // first.
            ranked.emplace_back(-dot(u, unitVector(where)), i);
        }
    }
    const std::size_t count = std::min(kNearestCount, ranked.size());
    // Only the first count entries are put in order; the rest are not shown and stay unsorted.
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(count), ranked.end());
    nearest_.clear();
    std::vector<MapScreenView::NearestStore> rows;
    for (std::size_t k = 0; k < count; ++k) {
        const std::shared_ptr<ZelkStore>& store = (*stores_)[ranked[k].second];
        // nearest_ and rows grow together, so row k on the screen is nearest_[k], which
        // nearestStoreWasChosen() relies on.
        nearest_.push_back(store);
        rows.push_back(MapScreenView::NearestStore{
            listTitleOf(*store), distanceText(MapGeometry::distanceInMetres(*reference, store->coordinate())),
            statusOf(*store)});
    }
    screenView_->showNearestStores(rows);
}

std::string ZelkMapViewController::listTitleOf(const ZelkStore& store) {
    if (auto title = store.title(); title && !title->empty()) {
        return std::string(*title);
    }
    // A store without a name goes by its address, its lines joined into one.
    std::string address(store.subtitle().value_or(""));
    // The search goes on from the replaced place, which is sound because ", " contains no line
    // break. "1 High St\nTown" becomes "1 High St, Town".
    for (std::size_t at = address.find('\n'); at != std::string::npos; at = address.find('\n', at)) {
        address.replace(at, 1, ", ");
    }
    return address;
}

void ZelkMapViewController::nearestStoreWasChosen(std::size_t row) {
    // A row beyond the present list is ignored, for example one chosen after a search has
    // shortened it.
    if (row < nearest_.size()) {
        screenHost_.performSegueWithIdentifier(kStoreInfoSegue, std::any(nearest_[row]));
    }
}

void ZelkMapViewController::centreOnUser() {
    if (userLocation_) {
        const Coordinate user[] = {*userLocation_};
        zoomMapViewToFitAnnotationsAnimated(user, true);
    }
}

void ZelkMapViewController::prepareForSegue(const StoryboardSegue& segue, const std::any& sender) {
    if (segue.identifier != kStoreInfoSegue) {
        return;
    }
    auto* detail = dynamic_cast<ZelkStoreDetailViewController*>(segue.destination);
    // The pointer form of any_cast gives null for another type instead of throwing, so a segue
    // with a different sender leaves the detail screen without a store.
    const auto* store = std::any_cast<std::shared_ptr<ZelkStore>>(&sender);
    if (detail != nullptr && store != nullptr) {
        detail->setStore(*store);
    }
}

void ZelkMapViewController::menuButtonWasClicked(int tag) {
    cancelPositionWait();
    if (mainViewController_ != nullptr) {
        // The press is handed on before leaving, since leaving ends with the host dismissing the
        // store locator.
        mainViewController_->barButtonWasClicked(tag);
    }
    leaveStoreLocator();
}

void ZelkMapViewController::leaveStoreLocator() {
    cancelPositionWait();
    if (map_ != nullptr) {
        map_->removeAnnotations(map_->annotations());
    }
    // Reset, not cleared: the absent list tells a directory answer or a position still to come
    // that the screen was left. The pins are taken off first, while map_ is still set.
    stores_.reset();
    if (map_ != nullptr) {
        map_->setShowsUserLocation(false);
        map_->setDelegate(nullptr);
    }
    // With the pointer gone, the destructor and a second call of this method leave the map alone.
    map_ = nullptr;
    storeLocatorURL_.reset();
    foundClosestStore_.reset();
    basketBadge_.reset();
    nearest_.clear();
    searchKeys_.clear();
    userLocation_.reset();
    if (screenView_ != nullptr) {
        screenView_->setBasketBadge(std::nullopt);
        // The view is emptied directly, because updateNearestStores() returns early once stores_
        // is absent.
        screenView_->showNearestStores({});
    }
    if (mainViewController_ != nullptr) {
        mainViewController_->dismissStoreLocatorAnimated(true);
    }
}

bool ZelkMapViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == kInterfaceOrientationPortrait;
}

}  // namespace zelk
