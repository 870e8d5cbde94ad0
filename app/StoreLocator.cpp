// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StoreLocator.h"

#include <adwaita.h>
#include <shumate/shumate.h>

#include <memory>

#include "BuildConfig.h"
#include "platform/UrlOpener.h"
#include "platform/glib/CxxCallbacks.h"
#include "platform/glib/GObjectPtr.h"
#include "platform/gtk/GeoCluePositionSource.h"
#include "platform/gtk/GtkBadgePlacement.h"
#include "platform/gtk/GtkMapScreenLayout.h"
#include "platform/gtk/GtkMapScreenView.h"
#include "platform/gtk/GtkMapView.h"
#include "platform/gtk/GtkNavigationContainer.h"
#include "platform/gtk/GtkNavigationPages.h"
#include "platform/gtk/GtkStoreDetailView.h"
#include "storelocator/ZelkMapViewController.h"
#include "storelocator/ZelkStoreDetailViewController.h"

namespace zelk {

namespace {

constexpr const char* kMapLayoutResource = "/com/zelk/Zelk/store-locator.ui";
constexpr const char* kDetailLayoutResource = "/com/zelk/Zelk/store-detail.ui";

GObjectPtr<GtkBuilder> loadLayout(const char* resource) {
    auto builder = GObjectPtr<GtkBuilder>::adopt(gtk_builder_new());
    g_autoptr(GError) error = nullptr;
    if (!gtk_builder_add_from_resource(builder.get(), resource, &error)) {
        // The layout is compiled into the program: failing to read it is a build fault, not a user's.
        g_error("zelk: cannot load the layout %s: %s", resource, error->message);
    }
    return builder;
}

template <typename T>
T* objectIn(GtkBuilder* builder, const char* id) {
    GObject* found = gtk_builder_get_object(builder, id);
    if (!found) {
        g_error("zelk: the store locator layout has no object \"%s\"", id);
    }
    return reinterpret_cast<T*>(found);
}

// The bar tag a button carries in the layout (its action target).
int tagOf(GtkWidget* button) {
    GVariant* target = gtk_actionable_get_action_target_value(GTK_ACTIONABLE(button));
    return target != nullptr && g_variant_is_of_type(target, G_VARIANT_TYPE_INT32)
               ? g_variant_get_int32(target)
               : 0;
}

// The detail screen and its view, for as long as its page is on the stack.
struct DetailSession {
    GObjectPtr<GtkBuilder> builder;
    std::unique_ptr<GtkStoreDetailView> view;
    std::unique_ptr<ZelkStoreDetailViewController> screen;
};

// What the map page's Escape shortcut needs: the map (its callout closes first) and the screen to leave.
struct LeaveOnEscape {
    GtkMapView* map;
    std::weak_ptr<ZelkMapViewController> screen;
};

// The map screen, its navigation container and its views, while the store locator is shown.
struct MapSession {
    GObjectPtr<GtkBuilder> builder;
    std::unique_ptr<GtkNavigationContainer> navigation;
    std::unique_ptr<GtkMapView> map;
    std::unique_ptr<GtkMapScreenView> screenView;
    std::unique_ptr<GtkMapScreenLayout> layout;
    std::shared_ptr<ZelkMapViewController> screen;

    ~MapSession() {
        // The screen goes first: it clears itself from the views it reports to.
        screen.reset();
        navigation.reset();
        map.reset();
    }
};

// On navigation pages a page's bar has the view's own back button, titled with the page before it; the
// layout's own goes, with its keys, which the view has too.
void leaveBackButtonToPages(GtkWidget* button) {
    if (!GtkNavigationPages::available()) {
        return;
    }
    if (GtkWidget* bar = gtk_widget_get_ancestor(button, ADW_TYPE_HEADER_BAR)) {
        adw_header_bar_remove(ADW_HEADER_BAR(bar), button);
    }
}

GtkNavigationContainer::Page buildDetailPage(GtkNavigationContainer& navigation,
                                             const StoreLocatorHost& browserScreen, UrlOpener& opener) {
    auto session = std::make_shared<DetailSession>();
    session->builder = loadLayout(kDetailLayoutResource);
    GtkBuilder* builder = session->builder.get();
    session->view = std::make_unique<GtkStoreDetailView>(GtkStoreDetailView::Widgets{
        .nameField = objectIn<GtkLabel>(builder, "detail_name"),
        .addressField = objectIn<GtkTextView>(builder, "detail_address"),
        .holidayOpeningTimesField = objectIn<GtkTextView>(builder, "detail_holiday_times"),
        .openingTimesColumn = objectIn<GtkTextView>(builder, "detail_opening_times"),
        .dayNamesColumn = objectIn<GtkTextView>(builder, "detail_day_names"),
        .telephoneField = objectIn<GtkTextView>(builder, "detail_telephone"),
        .backButton = objectIn<GtkButton>(builder, "detail_back_button"),
        .telephoneLabel = objectIn<GtkTextView>(builder, "detail_telephone_caption"),
        .holidayHoursLabel = objectIn<GtkLabel>(builder, "detail_holiday_caption"),
        .openStatus = objectIn<GtkLabel>(builder, "detail_status"),
        .callButton = objectIn<GtkWidget>(builder, "detail_call_button"),
        .directionsButton = objectIn<GtkWidget>(builder, "detail_directions_button"),
        .columns = objectIn<GtkBox>(builder, "detail_columns"),
        .clamp = objectIn<GtkWidget>(builder, "detail_clamp"),
    });
    session->screen = std::make_unique<ZelkStoreDetailViewController>(navigation, &browserScreen);
    ZelkStoreDetailViewController* screen = session->screen.get();
    screen->setView(session->view.get());
    screen->setUrlOpener(&opener);
    connectSignal<void(GtkButton*)>(objectIn<GtkButton>(builder, "detail_call_button"), "clicked",
                                    [screen](GtkButton*) { screen->callTelephone(); });
    connectSignal<void(GtkButton*)>(objectIn<GtkButton>(builder, "detail_directions_button"), "clicked",
                                    [screen](GtkButton*) { screen->showDirections(); });
    connectSignal<void(GtkButton*)>(objectIn<GtkButton>(builder, "detail_back_button"), "clicked",
                                    [screen](GtkButton*) { screen->goBack(); });

    leaveBackButtonToPages(objectIn<GtkWidget>(builder, "detail_back_button"));

    return GtkNavigationContainer::Page{screen, objectIn<GtkWidget>(builder, "detail_screen"), session,
                                        [screen] { screen->viewDidLoad(); },
                                        objectIn<GtkLabel>(builder, "detail_name")};
}

}  // namespace

StoreLocator::StoreLocator(Services services) : services_(std::move(services)) {}

GtkScreenHost::Presentation StoreLocator::buildMapPresentation() {
    g_type_ensure(SHUMATE_TYPE_SIMPLE_MAP);
    // Let go from the main loop: the store locator closes from a click on its own bar, whose handler is
    // still running when the presentation is let go.
    std::shared_ptr<MapSession> session(std::make_unique<MapSession>().release(), [](MapSession* gone) {
        runWhenIdle([held = std::shared_ptr<MapSession>(gone)] {});
    });
    session->builder = loadLayout(kMapLayoutResource);
    GtkBuilder* builder = session->builder.get();

    session->navigation =
        services_.pages != nullptr
            ? std::make_unique<GtkNavigationContainer>(*services_.pages, services_.presenter)
            : std::make_unique<GtkNavigationContainer>(objectIn<GtkStack>(builder, "store_locator_stack"),
                                                       services_.presenter);
    GtkNavigationContainer& navigation = *session->navigation;
    // The tiles' source is the build's (the CMake options ZELK_TILE_URL, a template with {z}, {x} and {y},
    // and ZELK_TILE_ATTRIBUTION; empty for the map's standard tiles); the environment variables of the same
    // names replace it, for development.
    const char* tileUrl = g_getenv("ZELK_TILE_URL");
    const char* tileAttribution = g_getenv("ZELK_TILE_ATTRIBUTION");
    if (tileUrl == nullptr || *tileUrl == '\0') {
        tileUrl = build::kTileUrl;
        tileAttribution = build::kTileAttribution;
    }
    session->map = std::make_unique<GtkMapView>(
        objectIn<ShumateSimpleMap>(builder, "store_map"),
        std::make_unique<GeoCluePositionSource>(services_.desktopId),
        GtkMapView::TileSource{tileUrl != nullptr ? tileUrl : "",
                               tileAttribution != nullptr ? tileAttribution : ""});
    session->map->setOfflineNotice(objectIn<GtkWidget>(builder, "map_offline_notice"));
    std::array<GtkMapScreenView::BarButton, 5> bar;
    const char* ids[][2] = {{"map_products_label", "map_products_button"},
                            {"map_stores_label", "map_stores_button"},
                            {"map_basket_label", "map_basket_button"},
                            {"map_catalogue_label", "map_catalogue_button"},
                            {"map_more_label", "map_more_button"}};
    for (std::size_t i = 0; i < bar.size(); ++i) {
        bar[i] = {objectIn<GtkLabel>(builder, ids[i][0]), objectIn<GtkWidget>(builder, ids[i][1])};
    }
    GtkBadgePlacement::attach(objectIn<GtkOverlay>(builder, "map_basket_button_layer"),
                              objectIn<GtkLabel>(builder, "map_basket_badge"));
    session->screenView =
        std::make_unique<GtkMapScreenView>(bar, objectIn<GtkLabel>(builder, "map_basket_badge"),
                                           objectIn<GtkListBox>(builder, "map_nearest_list"),
                                           objectIn<GtkWidget>(builder, "map_centre_on_me_button"));

    session->layout = std::make_unique<GtkMapScreenLayout>(
        objectIn<GtkBox>(builder, "map_content"), objectIn<GtkWidget>(builder, "map_area"),
        objectIn<GtkWidget>(builder, "map_nearest_panel"),
        objectIn<GtkScrolledWindow>(builder, "map_nearest_scroller"));

    session->screen = ZelkMapViewController::create(ZelkMapViewController::Collaborators{
        services_.httpClient, directoryReader_, services_.progressOverlay, services_.viewFactory, navigation,
        services_.runLoop, &directoryQueue_});
    ZelkMapViewController& screen = *session->screen;
    screen.setMap(session->map.get());
    screen.setScreenView(session->screenView.get());

    navigation.setRoot(screen, objectIn<GtkWidget>(builder, "map_screen"));
    std::weak_ptr<ZelkMapViewController> weakScreen = session->screen;
    navigation.setPrepare([weakScreen](const StoryboardSegue& segue, const std::any& sender) {
        if (auto mapScreen = weakScreen.lock()) {
            mapScreen->prepareForSegue(segue, sender);
        }
    });
    const StoreLocatorHost& browserScreen = services_.browserScreen;
    UrlOpener& opener = urlOpener_;
    navigation.registerSegue(ZelkMapViewController::kStoreInfoSegue, [&navigation, &browserScreen, &opener] {
        return buildDetailPage(navigation, browserScreen, opener);
    });
    connectSignal<void(GtkSearchEntry*)>(
        objectIn<GtkSearchEntry>(builder, "map_nearest_search"), "search-changed",
        [weakScreen](GtkSearchEntry* entry) {
            if (auto mapScreen = weakScreen.lock()) {
                mapScreen->nearestStoresSearchTextDidChange(gtk_editable_get_text(GTK_EDITABLE(entry)));
            }
        });
    connectSignal<void(GtkListBox*, GtkListBoxRow*)>(
        objectIn<GtkListBox>(builder, "map_nearest_list"), "row-activated",
        [weakScreen](GtkListBox*, GtkListBoxRow* row) {
            if (auto mapScreen = weakScreen.lock()) {
                mapScreen->nearestStoreWasChosen(static_cast<std::size_t>(gtk_list_box_row_get_index(row)));
            }
        });
    // Escape on the map's page closes an open callout, else it leaves the store locator (before the nearest
    // stores' search field would take it). The shortcut acts while the focus is in the map's page, so it is
    // quiet while the detail screen is shown.
    GtkMapView* mapView = session->map.get();
    GtkEventController* leaveKeys = gtk_shortcut_controller_new();
    gtk_event_controller_set_propagation_phase(leaveKeys, GTK_PHASE_CAPTURE);
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(leaveKeys),
        gtk_shortcut_new(
            gtk_keyval_trigger_new(GDK_KEY_Escape, static_cast<GdkModifierType>(0)),
            gtk_callback_action_new(
                [](GtkWidget*, GVariant*, gpointer data) -> gboolean {
                    auto* self = static_cast<LeaveOnEscape*>(data);
                    if (self->map->closeCallout()) {
                        return TRUE;
                    }
                    if (auto mapScreen = self->screen.lock()) {
                        mapScreen->leaveStoreLocator();
                    }
                    return TRUE;
                },
                holdForCallback(LeaveOnEscape{mapView, weakScreen}), &releaseHeld<LeaveOnEscape>)));
    gtk_widget_add_controller(objectIn<GtkWidget>(builder, "map_screen"), leaveKeys);
    connectSignal<void(GtkButton*)>(objectIn<GtkButton>(builder, "map_back_button"), "clicked",
                                    [weakScreen](GtkButton*) {
                                        if (auto mapScreen = weakScreen.lock()) {
                                            mapScreen->leaveStoreLocator();
                                        }
                                    });
    leaveBackButtonToPages(objectIn<GtkWidget>(builder, "map_back_button"));
    // The map's bar is titled with the find-stores button's caption.
    g_object_bind_property(objectIn<GtkLabel>(builder, "map_stores_label"), "label",
                           objectIn<GtkLabel>(builder, "map_title"), "label", G_BINDING_SYNC_CREATE);
    connectSignal<void(GtkButton*)>(objectIn<GtkButton>(builder, "map_centre_on_me_button"), "clicked",
                                    [weakScreen](GtkButton*) {
                                        if (auto mapScreen = weakScreen.lock()) {
                                            mapScreen->centreOnUser();
                                        }
                                    });

    // Each bar button carries the tag of the browser screen's button of the same role (from the layout).
    for (const GtkMapScreenView::BarButton& button : bar) {
        connectSignal<void(GtkButton*)>(button.button, "clicked",
                                        [weakScreen, tag = tagOf(button.button)](GtkButton*) {
                                            if (auto mapScreen = weakScreen.lock()) {
                                                mapScreen->menuButtonWasClicked(tag);
                                            }
                                        });
    }

    GtkScreenHost::Presentation presentation;
    presentation.navigation = &navigation;
    presentation.destination = &screen;
    presentation.widget = navigation.widget();
    presentation.owner = session;
    presentation.title = objectIn<GtkLabel>(builder, "map_stores_label");
    presentation.leave = [weakScreen] {
        if (auto mapScreen = weakScreen.lock()) {
            mapScreen->leaveStoreLocator();
        }
    };
    presentation.didShow = [weakScreen] {
        if (auto mapScreen = weakScreen.lock()) {
            mapScreen->viewDidLoad();
        }
    };
    return presentation;
}

}  // namespace zelk
