#pragma once

#include <any>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "browser/MapScreenHandOver.h"
#include "platform/BadgeView.h"
#include "platform/Button.h"
#include "platform/HttpClient.h"
#include "platform/JsonReader.h"
#include "platform/Label.h"
#include "platform/MapView.h"
#include "platform/ProgressOverlay.h"
#include "platform/ViewController.h"
#include "platform/ViewFactory.h"
#include "storelocator/ZelkStore.h"

namespace zelk {

class ZelkViewController;

// The store map: every store of the directory as a pin, a zoom to the store closest to the user together
// with the user's position, a pin's callout leading to the store's details, and a copy of the browser
// screen's button bar that hands its presses back to the browser screen and closes the store locator.
//
// Created shared (create()), because a directory download keeps the screen alive until its handler has
// run. Layout references are set through the setters before viewDidLoad() and are not owned. Everything
// runs on the main thread.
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
    };

    static constexpr const char* kPinReuseIdentifier = "regularPin";
    static constexpr const char* kStoreInfoSegue = "storeInfoSegue";
    static constexpr const char* kDownloadErrorTitle = "Error";
    static constexpr const char* kDownloadErrorMessage =
        "Unable to download Zelk stores, please try again later.";
    static constexpr const char* kDownloadErrorButton = "OK";

    static std::shared_ptr<ZelkMapViewController> create(Collaborators collaborators);
    ~ZelkMapViewController() override;
    ZelkMapViewController(const ZelkMapViewController&) = delete;
    ZelkMapViewController& operator=(const ZelkMapViewController&) = delete;

    // Layout references.
    void setMap(MapView* map) { map_ = map; }
    void setProductsButtonLabel(Label* label) { productsButtonLabel_ = label; }
    void setStoresButtonLabel(Label* label) { storesButtonLabel_ = label; }
    void setBasketButtonLabel(Label* label) { basketButtonLabel_ = label; }
    void setCatalogueButtonLabel(Label* label) { catalogueButtonLabel_ = label; }
    void setMoreButtonLabel(Label* label) { moreButtonLabel_ = label; }
    void setBasketButton(Button* button) { basketButton_ = button; }

    MapView* map() const { return map_; }
    Label* productsButtonLabel() const { return productsButtonLabel_; }
    Label* storesButtonLabel() const { return storesButtonLabel_; }
    Label* basketButtonLabel() const { return basketButtonLabel_; }
    Label* catalogueButtonLabel() const { return catalogueButtonLabel_; }
    Label* moreButtonLabel() const { return moreButtonLabel_; }
    Button* basketButton() const { return basketButton_; }

    // Hand-over from the browser screen, before viewDidLoad().
    void setStoreLocatorURL(const std::optional<std::string>& url) override { storeLocatorURL_ = url; }
    void setMainViewController(ZelkViewController* screen) override { mainViewController_ = screen; }
    const std::optional<std::string>& storeLocatorURL() const { return storeLocatorURL_; }
    ZelkViewController* mainViewController() const { return mainViewController_; }

    // Owned state. stores() is absent before viewDidLoad() and after the screen was left.
    BadgeView* basketBadge() const { return basketBadge_.get(); }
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
    void showStoreInfo(const Button& sender);
    void prepareForSegue(const StoryboardSegue& segue, const std::any& sender);

    // A press on the bottom bar: handed to the browser screen, then the store locator closes.
    void menuButtonWasClicked(const Button& sender);
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;
    void didReceiveMemoryWarning() {}

  private:
    explicit ZelkMapViewController(Collaborators collaborators);

    void copyBarFromMainViewController();
    void storeDirectoryDidArrive(const HttpResponse& response);
    void storeDirectoryDidFail();

    HttpClient& httpClient_;
    const JsonReader& jsonReader_;
    ProgressOverlay& progressOverlay_;
    ViewFactory& viewFactory_;
    ScreenHost& screenHost_;

    MapView* map_ = nullptr;
    Label* productsButtonLabel_ = nullptr;
    Label* storesButtonLabel_ = nullptr;
    Label* basketButtonLabel_ = nullptr;
    Label* catalogueButtonLabel_ = nullptr;
    Label* moreButtonLabel_ = nullptr;
    Button* basketButton_ = nullptr;
    std::unique_ptr<BadgeView> basketBadge_;
    std::shared_ptr<ZelkStore> foundClosestStore_;
    std::optional<std::string> storeLocatorURL_;
    std::optional<std::vector<std::shared_ptr<ZelkStore>>> stores_;
    ZelkViewController* mainViewController_ = nullptr;
};

}  // namespace zelk
