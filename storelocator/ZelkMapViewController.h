// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/BackgroundQueue.h"
#include "platform/HttpClient.h"
#include "platform/JsonReader.h"
#include "platform/MapScreenView.h"
#include "platform/MapView.h"
#include "platform/ProgressOverlay.h"
#include "platform/RunLoop.h"
#include "platform/ViewController.h"
#include "platform/ViewFactory.h"
#include "storelocator/MapScreenHandOver.h"
#include "storelocator/OpeningStatus.h"
#include "storelocator/ZelkStore.h"

namespace zelk {

// The store map: every store of the directory as a pin, a zoom to the store closest to the user together
// with the user's position, a pin's callout leading to the store's details, and a copy of the browser
// screen's button bar that hands its presses back to the browser screen and closes the store locator.
//
// Created shared (create()), because a directory download keeps the screen alive until its handler has
// run. Its views are set through the setters before viewDidLoad() and are not owned. Everything runs on
// the main thread.
class ZelkMapViewController : public ViewController,
                              public MapScreenHandOver,
                              public MapViewDelegate,
                              public std::enable_shared_from_this<ZelkMapViewController> {
  public:
    struct Collaborators {
        HttpClient& httpClient;
        const JsonReader& jsonReader;
        ProgressOverlay& progressOverlay;
        ViewFactory& viewFactory;
        ScreenHost& screenHost;  // this screen's transitions
        RunLoop& runLoop;
        // Where the directory is read, when given: a large directory then never holds up the main loop.
        // jsonReader is then used on the queue's thread only.
        BackgroundQueue* backgroundQueue = nullptr;
    };

    static constexpr const char* kPinReuseIdentifier = "regularPin";
    static constexpr const char* kStoreInfoSegue = "storeInfoSegue";
    static constexpr const char* kDownloadErrorTitle = "Error";
    static constexpr const char* kDownloadErrorMessage =
        "Unable to download Zelk stores, please try again later.";
    static constexpr const char* kDownloadErrorButton = "OK";
    static constexpr const char* kDirectoryTooLargeMessage = "The Zelk store directory is too large to show.";
    // Without a position by then, the map shows all stores rather than the region it starts with.
    static constexpr RunLoop::Seconds kPositionWait{5.0};
    // A chain's whole directory: far more than any other document of the shop may be.
    static constexpr std::size_t kMaxDirectorySize = 256 * 1024 * 1024;

    static std::shared_ptr<ZelkMapViewController> create(Collaborators collaborators);
    ~ZelkMapViewController() override;
    ZelkMapViewController(const ZelkMapViewController&) = delete;
    ZelkMapViewController& operator=(const ZelkMapViewController&) = delete;

    // Views.
    void setMap(MapView* map) { map_ = map; }
    void setScreenView(MapScreenView* view) { screenView_ = view; }
    MapView* map() const { return map_; }

    // Hand-over from the browser screen, before viewDidLoad().
    void setStoreLocatorURL(const std::optional<std::string>& url) override { storeLocatorURL_ = url; }
    void setMainViewController(StoreLocatorHost* screen) override { mainViewController_ = screen; }
    const std::optional<std::string>& storeLocatorURL() const { return storeLocatorURL_; }
    StoreLocatorHost* mainViewController() const { return mainViewController_; }

    // Owned state. stores() is absent before viewDidLoad() and after the screen was left.
    // The badge text copied from the browser screen; absent for none.
    const std::optional<std::string>& basketBadge() const { return basketBadge_; }
    const std::shared_ptr<ZelkStore>& foundClosestStore() const { return foundClosestStore_; }
    const std::optional<std::vector<std::shared_ptr<ZelkStore>>>& stores() const { return stores_; }

    // Copies the bar labels and the badge, then downloads the store directory.
    void viewDidLoad();
    void downloadStoreLocations();

    std::unique_ptr<AnnotationView> mapViewViewForAnnotation(
        MapView& mapView, const std::shared_ptr<MapAnnotation>& annotation) override;
    void mapViewDidUpdateUserLocation(MapView& mapView, const UserLocation& userLocation) override;
    // The position in stores of the store closest to user along the Earth's surface; of equal distances
    // the earliest. Absent when no store has a distance.
    static std::optional<std::size_t> closestStoreIndex(const std::vector<std::shared_ptr<ZelkStore>>& stores,
                                                        Coordinate user);
    // Sets the map's region to one that shows every coordinate; nothing for none.
    void zoomMapViewToFitAnnotationsAnimated(std::span<const Coordinate> annotations, bool animated);

    // The callout's detail button: the details of the selected store.
    void showStoreInfo();

    // The list of the stores nearest to the user, or to the map's centre while the position is not known:
    // the kNearestCount closest of those whose name or address holds the search text (case and accents
    // aside), with their distance and opening status. A row leads to the store's details.
    static constexpr std::size_t kNearestCount = 20;
    void nearestStoresSearchTextDidChange(const std::string& text);
    void nearestStoreWasChosen(std::size_t row);
    const std::vector<std::shared_ptr<ZelkStore>>& nearestStores() const { return nearest_; }
    // "centre on me": the map around the user's position, when it is known.
    void centreOnUser();
    void mapViewRegionDidChange(MapView& mapView) override;
    // "850 m", "4.2 km", "37 km".
    static std::string distanceText(double metres);
    // The user's time of day, for the opening status (the system clock unless set).
    void setClock(std::function<OpeningStatus::Instant()> clock) { clock_ = std::move(clock); }
    void prepareForSegue(const StoryboardSegue& segue, const std::any& sender);

    // A press on the bottom bar button with that bar tag: handed to the browser screen, then the store
    // locator closes.
    void menuButtonWasClicked(int tag);
    // Escape: leaves the store locator as a bar press does, with no action on the browser screen.
    void leaveStoreLocator();
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;
    void didReceiveMemoryWarning() {}

  private:
    explicit ZelkMapViewController(Collaborators collaborators);

    void copyBarFromMainViewController();
    void storeDirectoryDidArrive(HttpResponse& response);
    void storeDirectoryWasRead(const std::optional<JsonValue>& document);
    void zoomToAllStores();
    void updateNearestStores();
    // The nearest-stores list's text for a store: its name, else its address on one line, else empty.
    static std::string listTitleOf(const ZelkStore& store);
    std::optional<std::string> statusOf(const ZelkStore& store) const;
    void cancelPositionWait();
    void storeDirectoryDidFail(const HttpError& error);

    HttpClient& httpClient_;
    const JsonReader& jsonReader_;
    ProgressOverlay& progressOverlay_;
    ViewFactory& viewFactory_;
    ScreenHost& screenHost_;
    RunLoop& runLoop_;
    BackgroundQueue* backgroundQueue_;
    std::optional<RunLoop::TimerId> positionWait_;
    std::function<OpeningStatus::Instant()> clock_ = &OpeningStatus::now;
    std::optional<Coordinate> userLocation_;
    std::string nearestFilter_;
    std::vector<std::string> searchKeys_;  // folded name and address of each store, made on first search
    std::vector<std::shared_ptr<ZelkStore>> nearest_;

    MapView* map_ = nullptr;
    MapScreenView* screenView_ = nullptr;
    std::optional<std::string> basketBadge_;
    std::shared_ptr<ZelkStore> foundClosestStore_;
    std::optional<std::string> storeLocatorURL_;
    std::optional<std::vector<std::shared_ptr<ZelkStore>>> stores_;
    StoreLocatorHost* mainViewController_ = nullptr;
};

}  // namespace zelk
