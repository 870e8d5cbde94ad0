// SPDX-License-Identifier: GPL-3.0-or-later
// The map view on libshumate against the real toolkit: the zoom chosen for a region, the region shown, the
// markers' selection and reuse, and the fixed position from the environment.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <shumate/shumate.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gtk/GeoCluePositionSource.h"
#include "platform/gtk/GtkMapView.h"
#include "platform/gtk/GtkPinAnnotationView.h"
#include "storelocator/ZelkStore.h"

#include "tests/ui/MainLoopWait.h"

namespace zelk {
namespace {

bool spinUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return testing::runMainLoopUntil(done, timeout);
}

ShumateMapSource* osmSource(ShumateMapSourceRegistry* registry) {
    return shumate_map_source_registry_get_by_id(registry, SHUMATE_MAP_SOURCE_OSM_MAPNIK);
}

// The pixels the map needs at a zoom level to show the region centred on its centre: twice the farther
// of its two edges in each direction.
std::pair<double, double> pixelExtent(ShumateMapSource* source, const CoordinateRegion& region, double zoom) {
    auto y = [&](double latitude) {
        return shumate_map_source_get_y(source, zoom, std::clamp(latitude, -85.0511, 85.0511));
    };
    const double west = region.center.longitude - region.span.longitudeDelta / 2;
    const double east = region.center.longitude + region.span.longitudeDelta / 2;
    const double centre = y(region.center.latitude);
    const double north = y(region.center.latitude + region.span.latitudeDelta / 2);
    const double south = y(region.center.latitude - region.span.latitudeDelta / 2);
    return {shumate_map_source_get_x(source, zoom, east) - shumate_map_source_get_x(source, zoom, west),
            2 * std::max(centre - north, south - centre)};
}

TEST(MapZoom, TheRegionFitsAtTheChosenZoomAndNotMuchCloser) {
    ShumateMapSourceRegistry* registry = shumate_map_source_registry_new_with_defaults();
    ShumateMapSource* source = osmSource(registry);
    ASSERT_NE(source, nullptr);
    struct Case {
        const char* what;
        CoordinateRegion region;
        double width, height;
    };
    const Case cases[] = {
        {"a single store (smallest spans), portrait", {{59.27, 17.92}, {0.028, 0.028}}, 390, 700},
        {"a store and the user far north, landscape", {{69.65, 18.96}, {0.125, 0.028}}, 800, 400},
        {"stores across a country, limited by the width", {{62.0, 16.0}, {14.0, 20.0}}, 390, 700},
        {"on the equator, limited by the height", {{0.0, 0.0}, {10.0, 1.0}}, 390, 300},
        {"a store and the user by the edge of the projection", {{84.0, 10.0}, {4.0, 1.0}}, 390, 700},
    };
    for (const Case& c : cases) {
        const double zoom = GtkMapView::zoomLevelToFit(source, c.region, c.width, c.height);
        const auto [width, height] = pixelExtent(source, c.region, zoom);
        EXPECT_LE(width, c.width + 0.5) << c.what;
        EXPECT_LE(height, c.height + 0.5) << c.what;
        // Tight: one side fills the widget.
        EXPECT_TRUE(std::fabs(width - c.width) < 0.5 || std::fabs(height - c.height) < 0.5)
            << c.what << ": " << width << " x " << height << " at zoom " << zoom;
    }
    // Clamped to the source's levels: the whole world in a small widget, a point.
    EXPECT_EQ(GtkMapView::zoomLevelToFit(source, {{0, 0}, {360, 360}}, 100, 100),
              shumate_map_source_get_min_zoom_level(source));
    EXPECT_EQ(GtkMapView::zoomLevelToFit(source, {{59.27, 17.92}, {0, 0}}, 390, 700),
              shumate_map_source_get_max_zoom_level(source));
    g_object_unref(registry);
}

TEST(FixedLocation, OnlyLatitudeCommaLongitudeInRange) {
    const struct {
        const char* text;
        std::optional<Coordinate> expected;
    } cases[] = {
        {"59.27,17.92", Coordinate{59.27, 17.92}},
        {"-33.9,151.2", Coordinate{-33.9, 151.2}},
        {"59.27;17.92", std::nullopt},
        {"59.27,", std::nullopt},
        {"59.27,17.92,3", std::nullopt},
        {"91,0", std::nullopt},
        {"0,181", std::nullopt},
        {"north,east", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GeoCluePositionSource::parseFixedLocation(c.text), c.expected) << c.text;
    }
    EXPECT_EQ(GeoCluePositionSource::parseFixedLocation(nullptr), std::nullopt);
}

class RecordingDelegate : public MapViewDelegate {
  public:
    std::unique_ptr<AnnotationView> mapViewViewForAnnotation(
        MapView& mapView, const std::shared_ptr<MapAnnotation>& annotation) override {
        if (auto reused = mapView.dequeueReusableAnnotationViewWithIdentifier("regularPin")) {
            reused->setAnnotation(annotation);
            reusedViews.push_back(reused.get());
            return reused;
        }
        auto pin = mapView.makePinAnnotationView(annotation, "regularPin");
        pin->setCanShowCallout(true);
        pin->setRightCalloutDetailDisclosureButton(
            [this, &mapView] { selectedAtDetailPress = mapView.selectedAnnotations(); });
        madePins.push_back(static_cast<GtkPinAnnotationView*>(pin.get()));
        return pin;
    }
    void mapViewDidUpdateUserLocation(MapView&, const UserLocation& userLocation) override {
        locations.push_back(userLocation.location());
    }

    std::vector<GtkPinAnnotationView*> madePins;
    std::vector<AnnotationView*> reusedViews;
    std::vector<std::shared_ptr<MapAnnotation>> selectedAtDetailPress;
    std::vector<std::optional<Coordinate>> locations;
};

std::shared_ptr<ZelkStore> store(const char* title, Coordinate where) {
    auto store = std::make_shared<ZelkStore>();
    store->setTitle(title);
    store->setSubtitle("Street 1");
    store->setCoordinate(where);
    return store;
}

GtkWidget* popoverOf(GtkPinAnnotationView& pin) {
    for (GtkWidget* child = gtk_widget_get_first_child(pin.widget()); child;
         child = gtk_widget_get_next_sibling(child)) {
        if (GTK_IS_POPOVER(child)) {
            return child;
        }
    }
    return nullptr;
}

class MapViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = GTK_WINDOW(gtk_window_new());
        gtk_window_set_default_size(window, 390, 600);
        auto* map = SHUMATE_SIMPLE_MAP(shumate_simple_map_new());
        gtk_window_set_child(window, GTK_WIDGET(map));
        mapView = std::make_unique<GtkMapView>(map, std::make_unique<GeoCluePositionSource>("com.zelk.Zelk"));
        mapView->setDelegate(&delegate);
    }
    void TearDown() override {
        mapView.reset();
        gtk_window_destroy(window);
        unsetenv("ZELK_LOCATION");
    }
    void showWindow() {
        gtk_window_present(window);
        ASSERT_TRUE(spinUntil([&] { return gtk_widget_get_width(GTK_WIDGET(window)) > 0; }));
        spinUntil([] { return false; }, std::chrono::milliseconds(200));
    }
    static ShumateMarkerLayer* layerOf(GtkPinAnnotationView& pin) {
        return SHUMATE_MARKER_LAYER(gtk_widget_get_parent(GTK_WIDGET(pin.marker())));
    }

    GtkWindow* window = nullptr;
    RecordingDelegate delegate;
    std::unique_ptr<GtkMapView> mapView;
};

TEST_F(MapViewTest, SelectionOpensTheCalloutAndIsWhatTheDetailButtonSees) {
    auto a = store("Zelk A", {59.27, 17.92});
    auto b = store("Zelk B", {59.33, 18.06});
    mapView->setRegionAnimated({{59.3, 18.0}, {0.2, 0.2}}, false);
    mapView->addAnnotations({a, b});
    showWindow();
    ASSERT_EQ(mapView->annotations(), (std::vector<std::shared_ptr<MapAnnotation>>{a, b}));
    // Drawn on a frame after the map has its size and region.
    ASSERT_TRUE(spinUntil([&] { return delegate.madePins.size() == 2; }));
    EXPECT_TRUE(mapView->selectedAnnotations().empty());

    GtkPinAnnotationView& pinB = *delegate.madePins[1];
    // Enter on the focused pin, or a screen reader's action on it, selects it as a click does.
    ASSERT_TRUE(gtk_widget_activate_action(GTK_WIDGET(pinB.marker()), "pin.activate", nullptr));
    EXPECT_TRUE(shumate_marker_is_selected(pinB.marker()));
    EXPECT_EQ(mapView->selectedAnnotations(), (std::vector<std::shared_ptr<MapAnnotation>>{b}));
    EXPECT_TRUE(pinB.calloutIsOpen());

    // The callout's detail button: the selection is still there when its action runs.
    GtkWidget* popover = popoverOf(pinB);
    ASSERT_NE(popover, nullptr);
    GtkWidget* row = gtk_popover_get_child(GTK_POPOVER(popover));
    GtkWidget* detail = gtk_widget_get_last_child(row);
    ASSERT_TRUE(GTK_IS_BUTTON(detail));
    g_signal_emit_by_name(detail, "clicked");
    EXPECT_EQ(delegate.selectedAtDetailPress, (std::vector<std::shared_ptr<MapAnnotation>>{b}));
    // The callout closes behind the details, and the selection with it.
    EXPECT_FALSE(pinB.calloutIsOpen());
    EXPECT_TRUE(mapView->selectedAnnotations().empty());
}

TEST_F(MapViewTest, RemovedPinsAreReusedForNewAnnotations) {
    auto a = store("Zelk A", {59.27, 17.92});
    mapView->setRegionAnimated({{58.5, 15.0}, {3.0, 8.0}}, false);
    mapView->addAnnotations({a});
    showWindow();
    GtkPinAnnotationView* pinA = delegate.madePins.at(0);
    shumate_marker_layer_select_marker(layerOf(*pinA), pinA->marker());
    mapView->removeAnnotations({a});
    EXPECT_TRUE(mapView->annotations().empty());
    EXPECT_TRUE(mapView->selectedAnnotations().empty());
    EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(pinA->marker())), nullptr);

    auto c = store("Zelk C", {57.7, 11.97});
    mapView->addAnnotations({c});
    mapView->refreshNow();
    ASSERT_EQ(delegate.reusedViews.size(), 1u);
    EXPECT_EQ(delegate.reusedViews[0], pinA);
    EXPECT_EQ(pinA->annotation(), c);
    EXPECT_DOUBLE_EQ(shumate_location_get_latitude(SHUMATE_LOCATION(pinA->marker())), 57.7);
    EXPECT_NE(gtk_widget_get_parent(GTK_WIDGET(pinA->marker())), nullptr);
}

TEST_F(MapViewTest, OnlyWhatIsInViewHasWidgetsAndCloseStoresAreCounted) {
    // A thousand stores in and around Stockholm, one of them far out at sea.
    std::vector<std::shared_ptr<MapAnnotation>> stores;
    for (int i = 0; i < 1000; ++i) {
        stores.push_back(store("Zelk", {59.0 + (i % 40) * 0.02, 17.5 + (i / 40) * 0.04}));
    }
    auto lonely = store("Zelk Gotska Sandön", {58.39, 19.20});
    stores.push_back(lonely);
    mapView->setRegionAnimated({{59.0, 18.0}, {4.0, 4.0}}, false);
    mapView->addAnnotations(stores);
    showWindow();
    mapView->refreshNow();
    // Seen from afar: the crowd is a few counted clusters, the lonely store a pin of its own.
    const std::vector<int> counts = mapView->clusterCounts();
    int clustered = 0;
    for (int count : counts) {
        EXPECT_GT(count, 1);
        clustered += count;
    }
    EXPECT_EQ(clustered + static_cast<int>(mapView->annotationsInView().size()), 1001);
    EXPECT_LT(counts.size(), 60u);
    EXPECT_LT(delegate.madePins.size(), 60u);
    EXPECT_NE(std::find(mapView->annotationsInView().begin(), mapView->annotationsInView().end(), lonely),
              mapView->annotationsInView().end());
    EXPECT_EQ(mapView->annotations().size(), 1001u);

    // Close up on one store: it stands alone, the rest out of sight have no widgets.
    mapView->setRegionAnimated({{59.0, 17.5}, {0.028, 0.028}}, false);
    mapView->refreshNow();
    const auto inView = mapView->annotationsInView();
    ASSERT_FALSE(inView.empty());
    EXPECT_EQ(inView.front(), stores.front());
    EXPECT_LT(inView.size(), 10u);
    EXPECT_TRUE(mapView->clusterCounts().empty());
    EXPECT_LT(delegate.madePins.size(), 70u);
}

// The cluster button whose count reads text, found in the widget tree below widget.
GtkWidget* clusterButton(GtkWidget* widget, const char* text) {
    if (GTK_IS_BUTTON(widget) && gtk_widget_has_css_class(widget, "map-cluster")) {
        GtkWidget* label = gtk_button_get_child(GTK_BUTTON(widget));
        if (GTK_IS_LABEL(label) && g_strcmp0(gtk_label_get_text(GTK_LABEL(label)), text) == 0) {
            return widget;
        }
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
         child = gtk_widget_get_next_sibling(child)) {
        if (GtkWidget* found = clusterButton(child, text)) {
            return found;
        }
    }
    return nullptr;
}

std::vector<GtkWidget*> listRows(GtkWidget* widget) {
    std::vector<GtkWidget*> rows;
    if (GTK_IS_LIST_BOX_ROW(widget)) {
        rows.push_back(gtk_list_box_row_get_child(GTK_LIST_BOX_ROW(widget)));
        return rows;
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
         child = gtk_widget_get_next_sibling(child)) {
        for (GtkWidget* row : listRows(child)) {
            rows.push_back(row);
        }
    }
    return rows;
}

TEST_F(MapViewTest, ACrowdTheClosestZoomCannotSetApartListsItsStoresAndEachOpensItsCallout) {
    // A thousand stores on one spot, and two a few hundred metres apart.
    std::vector<std::shared_ptr<MapAnnotation>> crowd;
    for (int i = 0; i < 1000; ++i) {
        crowd.push_back(store(("Zelk " + std::to_string(i)).c_str(), {59.3293, 18.0686}));
    }
    auto near = store("Zelk Near", {59.3300, 18.0600});
    auto nearer = store("Zelk Nearer", {59.3310, 18.0600});
    std::vector<std::shared_ptr<MapAnnotation>> all = crowd;
    all.push_back(near);
    all.push_back(nearer);
    mapView->setRegionAnimated({{59.33, 18.065}, {0.03, 0.03}}, false);
    mapView->addAnnotations(all);
    showWindow();
    mapView->refreshNow();
    const std::vector<int> counts = mapView->clusterCounts();
    ASSERT_NE(std::find(counts.begin(), counts.end(), 1000), counts.end());

    GtkWidget* thousand = clusterButton(GTK_WIDGET(window), "1000");
    ASSERT_NE(thousand, nullptr);
    g_signal_emit_by_name(thousand, "clicked");
    ASSERT_NE(mapView->clusterList(), nullptr);
    const std::vector<GtkWidget*> rows = listRows(mapView->clusterList());
    ASSERT_EQ(rows.size(), 1000u);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(rows[500])), "Zelk 500");

    g_signal_emit_by_name(rows[500], "clicked");
    EXPECT_EQ(mapView->selectedAnnotations(), (std::vector<std::shared_ptr<MapAnnotation>>{crowd[500]}));
    const auto pin =
        std::find_if(delegate.madePins.begin(), delegate.madePins.end(),
                     [&](GtkPinAnnotationView* made) { return made->annotation() == crowd[500]; });
    ASSERT_NE(pin, delegate.madePins.end());
    EXPECT_TRUE((*pin)->calloutIsOpen());
    mapView->closeCallout();

    // Two stores the closest zoom sets apart: their cluster zooms in and lists nothing.
    mapView->setRegionAnimated({{59.33, 18.0}, {2.0, 2.0}}, false);
    mapView->removeAnnotations(crowd);
    mapView->refreshNow();
    GtkWidget* two = clusterButton(GTK_WIDGET(window), "2");
    ASSERT_NE(two, nullptr);
    spinUntil([&] { return mapView->clusterList() == nullptr; });
    g_signal_emit_by_name(two, "clicked");
    EXPECT_EQ(mapView->clusterList(), nullptr);
}

// The callout of a store without a name, and of one whose name has no blanks to wrap at.
TEST_F(MapViewTest, CalloutsOfNamelessAndLongNamedStoresKeepTheirDetailButton) {
    auto nameless = std::make_shared<ZelkStore>();
    nameless->setCoordinate({59.30, 18.00});
    auto longNamed = store(std::string(120, 'W').c_str(), {59.32, 18.10});
    mapView->setRegionAnimated({{59.31, 18.05}, {0.1, 0.2}}, false);
    mapView->addAnnotations({nameless, longNamed});
    showWindow();
    mapView->refreshNow();
    ASSERT_EQ(delegate.madePins.size(), 2u);
    for (GtkPinAnnotationView* pin : delegate.madePins) {
        SCOPED_TRACE(pin->annotation() == nameless ? "nameless" : "long name");
        ASSERT_TRUE(gtk_widget_activate_action(GTK_WIDGET(pin->marker()), "pin.activate", nullptr));
        ASSERT_TRUE(pin->calloutIsOpen());
        GtkWidget* popover = popoverOf(*pin);
        ASSERT_NE(popover, nullptr);
        spinUntil([] { return false; }, std::chrono::milliseconds(200));
        GtkWidget* detail = gtk_widget_get_last_child(gtk_popover_get_child(GTK_POPOVER(popover)));
        ASSERT_TRUE(gtk_widget_get_mapped(detail));
        graphene_rect_t button;
        ASSERT_TRUE(gtk_widget_compute_bounds(detail, popover, &button));
        EXPECT_LE(button.origin.x + button.size.width, gtk_widget_get_width(popover));
        EXPECT_LE(gtk_widget_get_width(popover), 390);
    }
}

// Where the callout's box lies in the window: the popover's surface is placed relative to the window's.
graphene_rect_t calloutInWindow(GtkWidget* popover, GtkWindow* window) {
    GtkWidget* box = gtk_popover_get_child(GTK_POPOVER(popover));
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(box, popover, &bounds)) {
        ADD_FAILURE() << "the callout's box has no bounds";
        return bounds;
    }
    double popoverX = 0, popoverY = 0, windowX = 0, windowY = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(popover), &popoverX, &popoverY);
    gtk_native_get_surface_transform(GTK_NATIVE(window), &windowX, &windowY);
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(popover));
    bounds.origin.x += static_cast<float>(gdk_popup_get_position_x(GDK_POPUP(surface)) + popoverX - windowX);
    bounds.origin.y += static_cast<float>(gdk_popup_get_position_y(GDK_POPUP(surface)) + popoverY - windowY);
    return bounds;
}

// Pins by the window's right edge and in its top corner: the callout shifts left, or opens below the pin,
// and stays whole inside the phone-sized window, also when the map moves under an open callout.
TEST_F(MapViewTest, TheCalloutStaysInsideTheWindowByItsEdges) {
    auto right = store("Zelk Stockholm Kungens Kurva", {59.30, 18.09});
    auto corner = store("Zelk Täby Centrum", {59.38, 18.09});
    mapView->setRegionAnimated({{59.30, 18.0}, {0.16, 0.2}}, false);
    mapView->addAnnotations({right, corner});
    showWindow();
    mapView->refreshNow();
    ASSERT_EQ(delegate.madePins.size(), 2u);
    GtkWidget* map = GTK_WIDGET(shumate_simple_map_get_map(SHUMATE_SIMPLE_MAP(mapView->widget())));
    ShumateViewport* viewport = shumate_map_get_viewport(SHUMATE_MAP(map));
    const double width = gtk_widget_get_width(GTK_WIDGET(window));
    const double height = gtk_widget_get_height(GTK_WIDGET(window));
    // The marker where the map now puts its store (its tip, the marker's middle, on the store), once laid
    // out.
    auto placed = [&](GtkPinAnnotationView& pin, graphene_rect_t& marker) {
        double x = 0, y = 0;
        const Coordinate where = pin.annotation()->coordinate();
        shumate_viewport_location_to_widget_coords(viewport, map, where.latitude, where.longitude, &x, &y);
        return gtk_widget_compute_bounds(pin.widget(), map, &marker) &&
               std::fabs(marker.origin.x + marker.size.width / 2 - x) < 1 &&
               std::fabs(marker.origin.y + marker.size.height / 2 - y) < 1;
    };
    auto inside = [&](const graphene_rect_t& box) {
        return box.origin.x >= 0 && box.origin.x + box.size.width <= width && box.origin.y >= 0 &&
               box.origin.y + box.size.height <= height;
    };
    for (GtkPinAnnotationView* pin : delegate.madePins) {
        const bool inCorner = pin->annotation() == corner;
        SCOPED_TRACE(inCorner ? "top right corner" : "right edge");
        graphene_rect_t marker;
        ASSERT_TRUE(spinUntil([&] { return placed(*pin, marker); }));
        // The pins stand where a centred callout would cross the edges (the map fills the window).
        ASSERT_GT(marker.origin.x + 14 + 150, width);
        if (inCorner) {
            ASSERT_LT(marker.origin.y, 60);
        }
        ASSERT_TRUE(gtk_widget_activate_action(pin->widget(), "pin.activate", nullptr));
        GtkWidget* popover = popoverOf(*pin);
        ASSERT_NE(popover, nullptr);
        graphene_rect_t box;
        spinUntil(
            [&] { return gtk_widget_get_mapped(popover) && inside(box = calloutInWindow(popover, window)); });
        EXPECT_TRUE(inside(box)) << box.origin.x << "," << box.origin.y << " " << box.size.width << "x"
                                 << box.size.height;
        // Beside the pin, not over it: above its head or below its tip.
        EXPECT_TRUE(box.origin.y + box.size.height <= marker.origin.y + 1 ||
                    box.origin.y >= marker.origin.y + 40 - 1)
            << box.origin.y << " + " << box.size.height << " against the pin at " << marker.origin.y;

        // The map moves the pin further right and down: the callout follows and stays inside.
        shumate_map_center_on(SHUMATE_MAP(map),
                              shumate_location_get_latitude(SHUMATE_LOCATION(viewport)) + 0.01,
                              shumate_location_get_longitude(SHUMATE_LOCATION(viewport)) - 0.02);
        spinUntil([&] { return placed(*pin, marker) && inside(box = calloutInWindow(popover, window)); });
        EXPECT_TRUE(inside(box)) << "after the move: " << box.origin.x << "," << box.origin.y << " "
                                 << box.size.width << "x" << box.size.height;
        mapView->closeCallout();
        mapView->setRegionAnimated({{59.30, 18.0}, {0.16, 0.2}}, false);
    }
}

TEST_F(MapViewTest, ARegionSetBeforeLayoutIsShownOnceLaidOut) {
    const CoordinateRegion wanted{{59.27, 17.92}, {0.125, 0.028}};
    mapView->setRegionAnimated(wanted, false);
    // Not laid out yet: the region waits, and is what the map reports meanwhile.
    EXPECT_EQ(mapView->region(), wanted);
    showWindow();
    const CoordinateRegion shown = mapView->region();
    EXPECT_NEAR(shown.center.latitude, wanted.center.latitude, 1e-6);
    EXPECT_NEAR(shown.center.longitude, wanted.center.longitude, 1e-6);
    // At least the wanted region, and no more than the widget's aspect ratio adds.
    EXPECT_GE(shown.span.latitudeDelta, wanted.span.latitudeDelta * 0.999);
    EXPECT_GE(shown.span.longitudeDelta, wanted.span.longitudeDelta * 0.999);
    // With the room left for the pins around it.
    EXPECT_LT(shown.span.latitudeDelta, wanted.span.latitudeDelta * 1.3);
}

TEST_F(MapViewTest, TheFixedPositionIsReportedWhileShownAndNotAfter) {
    setenv("ZELK_LOCATION", "59.27,17.92", 1);
    mapView->setShowsUserLocation(true);
    ASSERT_TRUE(spinUntil([&] { return !delegate.locations.empty(); }));
    ASSERT_EQ(delegate.locations.size(), 1u);
    EXPECT_EQ(delegate.locations[0], (Coordinate{59.27, 17.92}));

    // Switched off before its report comes: nothing arrives.
    mapView->setShowsUserLocation(false);
    mapView->setShowsUserLocation(true);
    mapView->setShowsUserLocation(false);
    spinUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(delegate.locations.size(), 1u);
}

}  // namespace
}  // namespace zelk
