// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/simdjson/SimdJsonReader.h"
#include "storelocator/MapGeometry.h"
#include "storelocator/ZelkMapViewController.h"
#include "storelocator/ZelkStoreDetailViewController.h"
#include "tests/fakes/CapturingLogSink.h"
#include "tests/fakes/FakeBackgroundQueue.h"
#include "tests/fakes/FakeHttpClient.h"
#include "tests/fakes/FakeMapScreenView.h"
#include "tests/fakes/FakeMapView.h"
#include "tests/fakes/FakeNavigationContainer.h"
#include "tests/fakes/FakeProgressOverlay.h"
#include "tests/fakes/FakeRunLoop.h"
#include "tests/fakes/FakeStoreLocatorHost.h"
#include "tests/fakes/FakeViewFactory.h"
#include "tests/unit/ZelkViewControllerFixture.h"

namespace zelk::testing {
namespace {

constexpr const char* kDirectoryUrl = "http://shop.example/sv-SE/stores.json";

std::string readFixture(const std::string& name) {
    std::ifstream file(std::string(ZELK_TEST_DATA_DIR) + "/stores/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// A directory of stores with a name and a coordinate each.
std::string directoryAt(const std::vector<Coordinate>& coordinates) {
    std::string json = R"({"storeDetails": [)";
    for (std::size_t i = 0; i < coordinates.size(); ++i) {
        std::ostringstream entry;
        entry.precision(17);
        entry << (i > 0 ? "," : "") << R"({"storesLocation": {"gps": {"decimalLatitude": )"
              << coordinates[i].latitude << R"(, "decimalLongitude": )" << coordinates[i].longitude
              << R"(}}, "addressInformationMap": {"SalesChannelName": "Zelk )" << i << R"("}})";
        json += entry.str();
    }
    return json + "]}";
}

// Keeps the sender of each transition too.
class SegueRecordingHost : public ScreenHost {
  public:
    struct Segue {
        std::string identifier;
        std::any sender;
    };
    void performSegueWithIdentifier(const std::string& identifier, const std::any& sender) override {
        segues.push_back(Segue{identifier, sender});
    }
    void dismissViewControllerAnimated(bool) override {}
    std::vector<Segue> segues;
};

// The store locator opened in "sv-SE" over a browser screen that shows "3" in its badge.
class MapScreenTest : public ::testing::Test {
  protected:
    MapScreenTest() {
        browser.locale = "sv-SE";
        browser.titles = {"Produkter", "Butiker", "Varukorg", "Katalog", "Mer"};
        browser.badge = "3";
    }
    // A download still running holds its screen; the views go first, so the screen must go before them.
    void TearDown() override {
        for (FakeHttpClient::Request& request : http.requests) {
            request.completion = nullptr;
            request.failure = nullptr;
        }
        mapScreen.reset();
    }

    void open(std::optional<std::string> url = kDirectoryUrl) {
        mapScreen = ZelkMapViewController::create({http, reader, overlay, factory, mapHost, runLoop, queue});
        mapScreen->setMap(&map);
        mapScreen->setScreenView(&screenView);
        mapScreen->setStoreLocatorURL(url);
        mapScreen->setMainViewController(&browser);
        requestsBefore = http.asynchronousCount();
        mapScreen->viewDidLoad();
    }
    void respond(const std::string& body, int status = 200) {
        ASSERT_EQ(http.asynchronousCount(), requestsBefore + 1);
        http.respond(requestsBefore, body, status);
    }
    void openWith(const std::string& body) {
        open();
        respond(body);
    }
    const std::vector<std::shared_ptr<ZelkStore>>& stores() const { return *mapScreen->stores(); }
    FakePinAnnotationView* pinOf(const std::shared_ptr<ZelkStore>& store) const {
        return dynamic_cast<FakePinAnnotationView*>(map.viewFor(store.get()));
    }

    CapturingLogSink logSink;
    FakeRunLoop runLoop;
    BackgroundQueue* queue = nullptr;
    FakeHttpClient http;
    SimdJsonReader reader;
    FakeProgressOverlay overlay;
    FakeViewFactory factory;
    FakeStoreLocatorHost browser;
    FakeMapView map;
    FakeMapScreenView screenView;
    SegueRecordingHost mapHost;
    FakeNavigationContainer navigation;
    std::size_t requestsBefore = 0;
    std::shared_ptr<ZelkMapViewController> mapScreen;
};

// A first start without settings: the browser screen's bar shows its layout's captions, and the map's keeps
// its own rather than going blank.
TEST_F(MapScreenTest, HostWithoutCaptionsLeavesTheMapsBarAsLaidOut) {
    browser.titles.reset();
    open();
    EXPECT_EQ(screenView.titleChanges, 0);
}

TEST_F(MapScreenTest, OpeningCopiesTheBarOnceAndDownloadsUnderTheOverlay) {
    open();
    EXPECT_EQ(screenView.titles, *browser.titles);
    EXPECT_EQ(screenView.badge, std::optional<std::string>("3"));
    EXPECT_EQ(mapScreen->basketBadge(), std::optional<std::string>("3"));
    EXPECT_EQ(map.delegate, mapScreen.get());

    ASSERT_EQ(http.asynchronousCount(), requestsBefore + 1);
    EXPECT_EQ(http.asynchronous(requestsBefore).url, kDirectoryUrl);
    EXPECT_TRUE(overlay.isShown());
    ASSERT_TRUE(mapScreen->stores());
    EXPECT_TRUE(mapScreen->stores()->empty());
    EXPECT_TRUE(map.annotations().empty());

    // Copied once: later changes on the browser screen do not follow.
    browser.titles->products = "Products";
    browser.badge = "4";
    respond(readFixture("three-stores.json"));
    EXPECT_EQ(screenView.titleChanges, 1);
    EXPECT_EQ(screenView.badge, std::optional<std::string>("3"));
}

TEST_F(MapScreenTest, BadgeOfZeroOrNoneIsNotCopied) {
    for (const std::optional<std::string>& badge :
         {std::optional<std::string>("0"), std::optional<std::string>()}) {
        browser.badge = badge;
        screenView.badge = "stale";
        open();
        EXPECT_EQ(mapScreen->basketBadge(), std::nullopt);
        EXPECT_EQ(screenView.badge, std::nullopt);
    }
}

TEST_F(MapScreenTest, DirectoryBecomesOnePinPerRecordInDirectoryOrder) {
    openWith(readFixture("three-stores.json"));
    ASSERT_EQ(stores().size(), 2u);
    EXPECT_EQ(stores()[0]->title(), std::optional<std::string>("Zelk Kungsgatan"));
    EXPECT_EQ(stores()[1]->title(), std::optional<std::string>("Zelk Nordstan"));
    // The browser screen's locale orders the opening hours.
    EXPECT_EQ(stores()[0]->openingTimesDays(), std::optional<std::string>("M\u00e5-Fr\nL\u00f6\nS\u00f6"));

    const auto annotations = map.annotations();
    ASSERT_EQ(annotations.size(), 2u);
    EXPECT_EQ(annotations[0].get(), stores()[0].get());
    EXPECT_EQ(annotations[1].get(), stores()[1].get());
    EXPECT_EQ(map.addAnnotationsCalls, std::vector<int>{2});
    EXPECT_TRUE(map.showsUserLocation());
    EXPECT_FALSE(overlay.isShown());
    EXPECT_TRUE(factory.alerts.empty());
}

TEST_F(MapScreenTest, FailedDownloadShowsTheAlertOnceAndTheScreenCanBeLeft) {
    open();
    http.fail(requestsBefore, "Could not connect: Connection refused");
    EXPECT_FALSE(overlay.isShown());
    ASSERT_EQ(factory.alerts.size(), 1u);
    EXPECT_EQ(factory.alerts[0].title, "Error");
    EXPECT_EQ(factory.alerts[0].message, "Unable to download Zelk stores, please try again later.");
    EXPECT_EQ(factory.alerts[0].cancelButton, "OK");
    EXPECT_TRUE(map.annotations().empty());
    EXPECT_FALSE(map.showsUserLocation());

    mapScreen->menuButtonWasClicked(1);
    EXPECT_EQ(browser.presses, std::vector<int>{1});
    EXPECT_EQ(browser.dismissals, std::vector<bool>{true});
}

TEST_F(MapScreenTest, LeavingWithoutABarPressClosesTheStoreLocatorAndPressesNothing) {
    openWith(readFixture("three-stores.json"));
    ASSERT_TRUE(map.updateUserLocation(Coordinate{59.3, 18.0}));

    mapScreen->leaveStoreLocator();
    EXPECT_TRUE(browser.presses.empty());
    EXPECT_EQ(browser.dismissals, std::vector<bool>{true});
    EXPECT_TRUE(map.annotations().empty());
    EXPECT_FALSE(map.showsUserLocation());
    EXPECT_EQ(mapScreen->map(), nullptr);
}

TEST_F(MapScreenTest, ADirectoryTooLargeSaysSoInsteadOfTryAgainLater) {
    open();
    // The directory may be far larger than any other document of the shop.
    EXPECT_EQ(http.asynchronous(requestsBefore).options.maxBodySize, 256u * 1024 * 1024);
    // Sent once: a dropped request fails rather than going out again.
    EXPECT_FALSE(http.asynchronous(requestsBefore).options.resendOnClosedConnection);
    http.fail(requestsBefore, "response body over its limit", HttpError::Kind::bodyTooLarge);
    EXPECT_FALSE(overlay.isShown());
    ASSERT_EQ(factory.alerts.size(), 1u);
    EXPECT_EQ(factory.alerts[0].title, "Error");
    EXPECT_EQ(factory.alerts[0].message, "The Zelk store directory is too large to show.");
    EXPECT_EQ(factory.alerts[0].cancelButton, "OK");
    EXPECT_EQ(logSink.lines,
              std::vector<std::string>{"store directory too large: response body over its limit"});
}

TEST_F(MapScreenTest, BodyWithoutADirectoryGivesNoPinsAndNoAlert) {
    const std::pair<const char*, int> bodies[] = {
        {"<html><body>Service unavailable</body></html>", 503},
        {R"({"error": "no stores"})", 500},
        {R"({"storeDetails": []})", 200},
    };
    for (const auto& [body, status] : bodies) {
        map.removeAnnotations(map.annotations());
        map.setShowsUserLocation(false);
        overlay.shown = false;
        open();
        respond(body, status);
        EXPECT_FALSE(overlay.isShown()) << body;
        EXPECT_TRUE(factory.alerts.empty()) << body;
        EXPECT_TRUE(map.annotations().empty()) << body;
        EXPECT_FALSE(map.showsUserLocation()) << body;
        // No position updates arrive, so the map keeps its region.
        EXPECT_FALSE(map.updateUserLocation(Coordinate{59.3, 18.0})) << body;
        EXPECT_TRUE(map.regionChanges.empty()) << body;
    }
}

TEST_F(MapScreenTest, CompletionAfterTheScreenWasLeftOnlyDismissesTheOverlay) {
    open();
    mapScreen->menuButtonWasClicked(2);
    std::weak_ptr<ZelkMapViewController> left = mapScreen;
    mapScreen.reset();
    // The handler keeps the screen until it has run.
    EXPECT_FALSE(left.expired());
    respond(readFixture("three-stores.json"));
    EXPECT_TRUE(left.expired());
    EXPECT_TRUE(map.annotations().empty());
    EXPECT_FALSE(map.showsUserLocation());
    EXPECT_FALSE(overlay.isShown());
    EXPECT_TRUE(factory.alerts.empty());
}

TEST_F(MapScreenTest, NoStoreLocatorURLEndsLikeAFailedDownload) {
    open(std::nullopt);
    EXPECT_EQ(http.asynchronousCount(), requestsBefore);
    EXPECT_FALSE(overlay.isShown());
    EXPECT_EQ(factory.alerts.size(), 1u);
}

TEST_F(MapScreenTest, PinsAreRegularPinsWithADetailButtonAndAreReused) {
    openWith(readFixture("three-stores.json"));
    EXPECT_EQ(map.showAnnotations(), 2u);
    for (const auto& store : stores()) {
        FakePinAnnotationView* pin = pinOf(store);
        ASSERT_NE(pin, nullptr);
        EXPECT_EQ(pin->reuseIdentifier(), "regularPin");
        EXPECT_EQ(pin->annotation().get(), store.get());
        EXPECT_TRUE(pin->animatesDrop);
        EXPECT_TRUE(pin->canShowCallout);
        EXPECT_TRUE(pin->detailAction);
    }
    EXPECT_EQ(map.pinsMade, 2u);

    // The user's own position gets the map's standard marker.
    EXPECT_EQ(mapScreen->mapViewViewForAnnotation(map, std::make_shared<UserLocation>(Coordinate{59, 18})),
              nullptr);

    // A pin that left the map is pointed at the next annotation instead of making a new one.
    AnnotationView* first = pinOf(stores()[0]);
    map.removeAnnotations({stores()[0]});
    auto reused = mapScreen->mapViewViewForAnnotation(map, stores()[1]);
    EXPECT_EQ(reused.get(), first);
    EXPECT_EQ(reused->annotation().get(), stores()[1].get());
    EXPECT_EQ(map.pinsMade, 2u);
}

TEST_F(MapScreenTest, DetailButtonOpensTheSelectedStore) {
    openWith(readFixture("three-stores.json"));
    map.showAnnotations();
    FakePinAnnotationView* pin = pinOf(stores()[0]);
    ASSERT_NE(pin, nullptr);

    // Nothing selected, or something that is no store: nothing happens.
    EXPECT_TRUE(pin->pressDetailButton());
    map.selected = {std::make_shared<UserLocation>(Coordinate{59, 18})};
    EXPECT_TRUE(pin->pressDetailButton());
    EXPECT_TRUE(mapHost.segues.empty());

    map.selected = {stores()[1]};
    EXPECT_TRUE(pin->pressDetailButton());
    ASSERT_EQ(mapHost.segues.size(), 1u);
    EXPECT_EQ(mapHost.segues[0].identifier, "storeInfoSegue");

    ZelkStoreDetailViewController detail(navigation, &browser);
    mapScreen->prepareForSegue(StoryboardSegue{"storeInfoSegue", nullptr, &detail}, mapHost.segues[0].sender);
    EXPECT_EQ(detail.store().get(), stores()[1].get());

    ZelkStoreDetailViewController other(navigation, &browser);
    mapScreen->prepareForSegue(StoryboardSegue{"otherSegue", nullptr, &other}, mapHost.segues[0].sender);
    EXPECT_EQ(other.store(), nullptr);

    // A pin that outlives its screen does nothing.
    mapScreen.reset();
    EXPECT_TRUE(pin->pressDetailButton());
    EXPECT_EQ(mapHost.segues.size(), 1u);
}

TEST_F(MapScreenTest, UpdateWithoutALocationZoomsToAllStores) {
    openWith(directoryAt({{59.3293, 18.0686}}));
    ASSERT_TRUE(map.updateUserLocation(std::nullopt));
    ASSERT_EQ(map.regionChanges.size(), 1u);
    const auto& [region, animated] = map.regionChanges[0];
    EXPECT_TRUE(animated);
    EXPECT_NEAR(region.center.latitude, 59.3293, 1e-9);
    EXPECT_NEAR(region.center.longitude, 18.0686, 1e-9);
    EXPECT_EQ(region.span, (CoordinateSpan{0.028, 0.028}));
    EXPECT_EQ(mapScreen->foundClosestStore(), nullptr);
}

TEST_F(MapScreenTest, FirstPositionZoomsToTheClosestStoreAndTheUser) {
    openWith(directoryAt({{57.7089, 11.9746}, {59.0, 18.0}}));
    ASSERT_TRUE(map.updateUserLocation(Coordinate{59.1, 18.0}));
    ASSERT_EQ(map.regionChanges.size(), 1u);
    const auto& [region, animated] = map.regionChanges[0];
    EXPECT_TRUE(animated);
    EXPECT_NEAR(region.span.latitudeDelta, 0.125, 1e-9);
    EXPECT_EQ(region.span.longitudeDelta, 0.028);
    EXPECT_NEAR(region.center.longitude, 18.0, 1e-9);
    EXPECT_GT(region.center.latitude, 59.0);
    EXPECT_LT(region.center.latitude, 59.1);
    EXPECT_EQ(mapScreen->foundClosestStore(), stores()[1]);
    EXPECT_TRUE(map.showsUserLocation());
}

TEST_F(MapScreenTest, OfEqualDistancesTheEarlierStoreWinsByIdentity) {
    // Two entries with the same contents are two stores.
    openWith(directoryAt({{60.0, 18.0}, {59.0, 18.0}, {59.0, 18.0}}));
    ASSERT_EQ(stores().size(), 3u);
    ASSERT_NE(stores()[1], stores()[2]);
    ASSERT_TRUE(map.updateUserLocation(Coordinate{59.1, 18.0}));
    EXPECT_EQ(mapScreen->foundClosestStore(), stores()[1]);
}

TEST_F(MapScreenTest, ZoomsAgainOnlyWhenAnotherStoreBecomesTheClosest) {
    openWith(directoryAt({{59.0, 18.0}, {57.7, 12.0}}));
    ASSERT_TRUE(map.updateUserLocation(Coordinate{59.01, 18.0}));
    ASSERT_TRUE(map.updateUserLocation(Coordinate{59.02, 18.01}));
    EXPECT_EQ(map.regionChanges.size(), 1u);
    EXPECT_EQ(mapScreen->foundClosestStore(), stores()[0]);

    ASSERT_TRUE(map.updateUserLocation(Coordinate{57.8, 12.1}));
    ASSERT_EQ(map.regionChanges.size(), 2u);
    EXPECT_TRUE(map.regionChanges[1].animated);
    EXPECT_EQ(mapScreen->foundClosestStore(), stores()[1]);
    EXPECT_NEAR(map.regionChanges[1].region.span.latitudeDelta, 0.1 * 1.25, 1e-6);

    ASSERT_TRUE(map.updateUserLocation(Coordinate{59.01, 18.0}));
    EXPECT_EQ(map.regionChanges.size(), 3u);
    EXPECT_EQ(mapScreen->foundClosestStore(), stores()[0]);
}

TEST_F(MapScreenTest, ADirectoryReadAwayFromTheMainThreadFillsTheMapWhenItComesBack) {
    FakeBackgroundQueue background;
    queue = &background;
    openWith(readFixture("three-stores.json"));
    // Read meanwhile: the overlay stays, nothing is on the map yet.
    ASSERT_EQ(background.pending.size(), 1u);
    EXPECT_TRUE(overlay.isShown());
    EXPECT_TRUE(map.annotations().empty());
    background.runAll();
    EXPECT_TRUE(map.annotations().empty());
    runLoop.runPosted();
    EXPECT_EQ(map.annotations().size(), 2u);
    EXPECT_FALSE(overlay.isShown());

    // Left while its directory is being read: the result only dismisses the overlay.
    map.removeAnnotations(map.annotations());
    map.setShowsUserLocation(false);
    openWith(readFixture("three-stores.json"));
    mapScreen->menuButtonWasClicked(2);
    std::weak_ptr<ZelkMapViewController> left = mapScreen;
    mapScreen.reset();
    background.runAll();
    EXPECT_FALSE(left.expired());
    runLoop.runPosted();
    EXPECT_TRUE(left.expired());
    EXPECT_TRUE(map.annotations().empty());
    EXPECT_FALSE(overlay.isShown());
}

TEST_F(MapScreenTest, WithoutAPositionAfterFiveSecondsTheMapShowsAllStores) {
    openWith(directoryAt({{59.0, 18.0}, {57.7, 12.0}}));
    runLoop.advance(RunLoop::Seconds(4.9));
    EXPECT_TRUE(map.regionChanges.empty());
    runLoop.advance(RunLoop::Seconds(0.2));
    ASSERT_EQ(map.regionChanges.size(), 1u);
    EXPECT_TRUE(map.regionChanges[0].animated);
    EXPECT_NEAR(map.regionChanges[0].region.span.latitudeDelta, 1.3 * 1.25, 0.2);
    EXPECT_EQ(mapScreen->foundClosestStore(), nullptr);

    // A position in time: the closest store, and no later zoom to all.
    openWith(directoryAt({{59.0, 18.0}, {57.7, 12.0}}));
    ASSERT_TRUE(map.updateUserLocation(Coordinate{59.01, 18.0}));
    runLoop.advance(RunLoop::Seconds(10));
    EXPECT_EQ(map.regionChanges.size(), 2u);
    // Nor once the screen was left.
    openWith(directoryAt({{59.0, 18.0}}));
    mapScreen->menuButtonWasClicked(1);
    runLoop.advance(RunLoop::Seconds(10));
    EXPECT_EQ(map.regionChanges.size(), 2u);
}

TEST_F(MapScreenTest, NearestStoresListFollowsThePositionAndTheSearchAndOpensTheDetails) {
    open();
    respond(R"({"storeDetails": [
      {"storesLocation": {"gps": {"decimalLatitude": 59.33, "decimalLongitude": 18.06}},
       "addressInformationMap": {"SalesChannelName": "Zelk City", "SalesChannelAddress": "Gatan 1<br />111 43 Stockholm"},
       "openingHoursMap": {"Må-Fr": "10-19", "Lö": "10-16", "Sö": "11-16"}},
      {"storesLocation": {"gps": {"decimalLatitude": 59.27, "decimalLongitude": 17.92}},
       "addressInformationMap": {"SalesChannelName": "Zelk Kungens Kurva", "SalesChannelAddress": "Vägen 14<br />141 75 Kungens Kurva"}},
      {"storesLocation": {"gps": {"decimalLatitude": 57.71, "decimalLongitude": 11.97}},
       "addressInformationMap": {"SalesChannelName": "Zelk Nordstan", "SalesChannelAddress": "Nordstan 1<br />411 05 Göteborg"}}
    ]})");
    // Wednesday 18 December 2024, noon in Stockholm.
    mapScreen->setClock([] { return OpeningStatus::Instant{1734519600}; });
    // Before a position: nearest to the map's centre (the fake map starts on the middle of Sweden).
    ASSERT_EQ(screenView.nearest.size(), 3u);

    ASSERT_TRUE(map.updateUserLocation(Coordinate{59.2701, 17.9201}));
    ASSERT_EQ(screenView.nearest.size(), 3u);
    EXPECT_EQ(screenView.nearest[0].title, "Zelk Kungens Kurva");
    EXPECT_EQ(screenView.nearest[0].distance, "10 m");
    EXPECT_EQ(screenView.nearest[0].status, std::nullopt);
    EXPECT_EQ(screenView.nearest[1].title, "Zelk City");
    EXPECT_EQ(screenView.nearest[1].distance, "10 km");
    EXPECT_EQ(screenView.nearest[1].status, std::optional<std::string>("Open now · closes 19:00"));
    EXPECT_EQ(screenView.nearest[2].title, "Zelk Nordstan");
    EXPECT_TRUE(screenView.canCentreOnUser);

    // By name or town, whatever the case and however the letters are composed.
    mapScreen->nearestStoresSearchTextDidChange("göteborg");
    ASSERT_EQ(screenView.nearest.size(), 1u);
    EXPECT_EQ(screenView.nearest[0].title, "Zelk Nordstan");
    mapScreen->nearestStoresSearchTextDidChange("ZELK K");
    ASSERT_EQ(screenView.nearest.size(), 1u);
    mapScreen->nearestStoresSearchTextDidChange("nowhere");
    EXPECT_TRUE(screenView.nearest.empty());
    mapScreen->nearestStoresSearchTextDidChange("");
    ASSERT_EQ(screenView.nearest.size(), 3u);

    mapScreen->nearestStoreWasChosen(2);
    mapScreen->nearestStoreWasChosen(7);
    ASSERT_EQ(mapHost.segues.size(), 1u);
    EXPECT_EQ(mapHost.segues[0].identifier, "storeInfoSegue");
    EXPECT_EQ(std::any_cast<std::shared_ptr<ZelkStore>>(mapHost.segues[0].sender), stores()[2]);

    // Centre on me: the map around the user.
    const std::size_t before = map.regionChanges.size();
    mapScreen->centreOnUser();
    ASSERT_EQ(map.regionChanges.size(), before + 1);
    EXPECT_NEAR(map.regionChanges.back().region.center.latitude, 59.2701, 1e-9);
    EXPECT_EQ(map.regionChanges.back().region.span, (CoordinateSpan{0.028, 0.028}));
}

TEST_F(MapScreenTest, AStoreOffTheEarthKeepsItsRecordButTakesNoPartInTheMap) {
    // Stockholm and one entry that no position on the Earth has: it must not hide the closest store
    // from a user far north, nor stand in the list with a distance.
    const struct {
        const char* latitude;
        const char* longitude;
    } impossible[] = {{"95", "190"}, {"\"1e999\"", "18.0"}, {"59.0", "\"-1e999\""}, {"-90.5", "0.5"}};
    for (const auto& bad : impossible) {
        SCOPED_TRACE(std::string(bad.latitude) + ", " + bad.longitude);
        logSink.lines.clear();
        openWith(std::string(R"({"storeDetails": [
          {"storesLocation": {"gps": {"decimalLatitude": 59.33, "decimalLongitude": 18.06}},
           "addressInformationMap": {"SalesChannelName": "Zelk City"}},
          {"storesLocation": {"gps": {"decimalLatitude": )") +
                 bad.latitude + R"(, "decimalLongitude": )" + bad.longitude + R"(}},
           "addressInformationMap": {"SalesChannelName": "Zelk Nowhere"}}]})");
        ASSERT_EQ(stores().size(), 2u);
        EXPECT_EQ(stores()[1]->title(), std::optional<std::string_view>("Zelk Nowhere"));
        ASSERT_EQ(map.annotations().size(), 1u);
        EXPECT_EQ(map.annotations()[0], stores()[0]);
        EXPECT_EQ(logSink.lines,
                  std::vector<std::string>{
                      "store directory: 1 stores with impossible coordinates, kept off the map"});

        // Without a position, all stores are the one store.
        const std::size_t before = map.regionChanges.size();
        runLoop.advance(RunLoop::Seconds(6));
        ASSERT_EQ(map.regionChanges.size(), before + 1);
        EXPECT_NEAR(map.regionChanges.back().region.center.latitude, 59.33, 1e-9);
        EXPECT_EQ(map.regionChanges.back().region.span, (CoordinateSpan{0.028, 0.028}));

        ASSERT_TRUE(map.updateUserLocation(Coordinate{78.2, 15.6}));
        EXPECT_EQ(mapScreen->foundClosestStore(), stores()[0]);
        ASSERT_EQ(map.regionChanges.size(), before + 2);
        EXPECT_TRUE(std::isfinite(map.regionChanges.back().region.span.latitudeDelta));
        ASSERT_EQ(screenView.nearest.size(), 1u);
        EXPECT_EQ(screenView.nearest[0].title, "Zelk City");
        EXPECT_EQ(screenView.nearest[0].distance, "2100 km");
        mapScreen->menuButtonWasClicked(1);
    }
}

TEST_F(MapScreenTest, NearestStoresListAStoreWithoutANameByItsAddressOnOneLine) {
    openWith(R"({"storeDetails": [
      {"storesLocation": {"gps": {"decimalLatitude": 59.0, "decimalLongitude": 18.0}},
       "addressInformationMap": {"SalesChannelAddress": "Vägen 14<br />141 75 Kungens Kurva"}},
      {"storesLocation": {"gps": {"decimalLatitude": 59.1, "decimalLongitude": 18.0}},
       "addressInformationMap": {"SalesChannelName": ""}}
    ]})");
    ASSERT_TRUE(map.updateUserLocation(Coordinate{59.0, 18.0}));
    ASSERT_EQ(screenView.nearest.size(), 2u);
    EXPECT_EQ(screenView.nearest[0].title, "Vägen 14, 141 75 Kungens Kurva");
    // Nothing to name it by: the view names it as a store.
    EXPECT_EQ(screenView.nearest[1].title, "");
}

TEST(DistanceText, RoundsToWhatAShopperReads) {
    const std::pair<double, const char*> cases[] = {{4, "0 m"},       {851, "850 m"},   {994, "990 m"},
                                                    {1000, "1.0 km"}, {4249, "4.2 km"}, {37400, "37 km"}};
    for (const auto& [metres, text] : cases) {
        EXPECT_EQ(ZelkMapViewController::distanceText(metres), text) << metres;
    }
}

TEST(ClosestStoreIndex, PicksWhatTheExactDistanceDoesOverManyStores) {
    // Stores on a fine grid around Stockholm, each twice (equal distances: the earlier wins), a few far away,
    // and positions among them, between them, and on the other side of the Earth.
    std::vector<std::shared_ptr<ZelkStore>> stores;
    for (int i = 0; i < 3000; ++i) {
        auto store = std::make_shared<ZelkStore>();
        store->setCoordinate({59.0 + (i % 50) * 0.0003, 18.0 + (i / 100) * 0.0005});
        stores.push_back(std::move(store));
    }
    for (Coordinate far : {Coordinate{-33.9, 151.2}, Coordinate{-59.2, -162.0}, Coordinate{0, 180}}) {
        auto store = std::make_shared<ZelkStore>();
        store->setCoordinate(far);
        stores.push_back(std::move(store));
    }
    const Coordinate users[] = {{59.0, 18.0},     {59.00731, 18.00412}, {59.0149, 18.0149}, {-59.1, -162.0},
                                {-59.0, -161.99}, {0.0, -179.9999},     {59.00015, 18.001}, {90.0, 0.0}};
    for (Coordinate user : users) {
        std::optional<std::size_t> expected;
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < stores.size(); ++i) {
            const double distance = MapGeometry::distanceInMetres(user, stores[i]->coordinate());
            if (distance < best) {
                best = distance;
                expected = i;
            }
        }
        EXPECT_EQ(ZelkMapViewController::closestStoreIndex(stores, user), expected)
            << user.latitude << ", " << user.longitude;
    }
    EXPECT_EQ(ZelkMapViewController::closestStoreIndex({}, Coordinate{59, 18}), std::nullopt);
}

TEST_F(MapScreenTest, BarButtonsHandThePressOverAndCloseTheStoreLocator) {
    for (int tag : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(tag);
        browser.presses.clear();
        browser.dismissals.clear();
        openWith(readFixture("three-stores.json"));
        ASSERT_TRUE(map.updateUserLocation(Coordinate{59.3, 18.0}));
        ASSERT_TRUE(mapScreen->basketBadge());

        mapScreen->menuButtonWasClicked(tag);
        EXPECT_EQ(browser.presses, std::vector<int>{tag});
        EXPECT_EQ(browser.dismissals, std::vector<bool>{true});
        EXPECT_TRUE(map.annotations().empty());
        EXPECT_FALSE(map.showsUserLocation());
        EXPECT_EQ(map.delegate, nullptr);
        EXPECT_EQ(mapScreen->map(), nullptr);
        EXPECT_FALSE(mapScreen->stores());
        EXPECT_FALSE(mapScreen->storeLocatorURL());
        EXPECT_EQ(mapScreen->foundClosestStore(), nullptr);
        EXPECT_EQ(mapScreen->basketBadge(), std::nullopt);
        EXPECT_EQ(screenView.badge, std::nullopt);
    }
}

// The browser screen as the store locator's host: what the map copies, and what a press on the map's bar
// does there.
TEST_F(ZelkViewControllerTest, ServesTheStoreLocatorItsBarAndActions) {
    startBrowsing();
    tick("3");
    StoreLocatorHost& asHost = *screen;
    EXPECT_EQ(asHost.barTitles(), (MapScreenView::BarTitles{"Products sv-SE", "Stores sv-SE", "Basket sv-SE",
                                                            "Catalogue sv-SE", "More sv-SE"}));
    EXPECT_EQ(asHost.basketBadgeText(), std::optional<std::string>("3"));
    EXPECT_EQ(asHost.currentLocale(), std::optional<std::string>("sv-SE"));

    // Find stores loads nothing; the others act as the browser screen's own buttons.
    asHost.barButtonWasClicked(2);
    EXPECT_TRUE(webView.loads.empty());
    asHost.barButtonWasClicked(3);
    EXPECT_EQ(webView.loads, std::vector<std::string>{"http://shop.example/sv-SE/basket"});
    asHost.dismissStoreLocatorAnimated(true);
    EXPECT_EQ(host.dismissals, std::vector<bool>{true});
}

}  // namespace
}  // namespace zelk::testing
