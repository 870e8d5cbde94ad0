/*
 * Builds the store locator's screens from GtkBuilder layouts and ties the lifetimes of widgets,
 * view adapters and screen controllers together. Each presentation gets a map session, and each
 * transition to a store gets a detail session; a session owns its builder, adapters and
 * controller, while the controllers and click handlers refer to each other by plain or weak
 * pointers. Whoever holds the presentation's owner, or the page's session, therefore keeps the
 * whole set alive. Wiring comes first and viewDidLoad() later: for the map once the basket button
 * has a width, for a detail page through a callback given to the navigation container.
 */
#include "platform/gtk/GtkStoreLocator.h"

#include <shumate/shumate.h>

#include <memory>
#include <vector>

#include "browser/ZelkViewController.h"
#include "platform/glib/GObjectPtr.h"
#include "platform/gtk/GeoCluePositionSource.h"
#include "platform/gtk/GtkButtonView.h"
#include "platform/gtk/GtkLabelView.h"
#include "platform/gtk/GtkMapView.h"
#include "platform/gtk/GtkMultilineTextView.h"
#include "platform/gtk/GtkNavigationContainer.h"
#include "storelocator/ZelkMapViewController.h"
#include "storelocator/ZelkStoreDetailViewController.h"

namespace zelk {

namespace {

constexpr const char* kMapLayoutResource = "/com/zelk/Zelk/store-locator.ui";
constexpr const char* kDetailLayoutResource = "/com/zelk/Zelk/store-detail.ui";

GObjectPtr<GtkBuilder> loadLayout(const char* resource) {
    auto builder = GObjectPtr<GtkBuilder>::adopt(gtk_builder_new());
    GError* error = nullptr;
    // g_error() ends the program, so callers always get a loaded builder and need no check of
    // their own.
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
    // The cast is not checked at run time, so T must match the object's class in the layout. The
    // pointer is borrowed: the caller gets no reference of its own.
    return reinterpret_cast<T*>(found);
}

// The detail screen and its views, for as long as its page is on the stack.
struct DetailSession {
    GObjectPtr<GtkBuilder> builder;
    std::unique_ptr<ZelkStoreDetailViewController> screen;
    // The adapters are held by pointer, so the addresses given to the screen stay the same when
    // the vector grows.
    std::vector<std::unique_ptr<GtkMultilineTextView>> texts;
    std::unique_ptr<GtkLabelView> name;
    std::unique_ptr<GtkLabelView> holidayCaption;
    std::unique_ptr<GtkButtonView> back;

    ~DetailSession() {
        // Left to themselves, members are destroyed in reverse order of declaration, which would
        // take the views before the screen that points to them.
        screen.reset();
        builder.reset();
    }
};

// The map screen, its navigation container and its views, while the store locator is shown.
struct MapSession {
    GObjectPtr<GtkBuilder> builder;
    std::unique_ptr<GtkNavigationContainer> navigation;
    std::unique_ptr<GtkMapView> map;
    std::vector<std::unique_ptr<GtkLabelView>> labels;
    std::vector<std::unique_ptr<GtkButtonView>> buttons;
    std::shared_ptr<ZelkMapViewController> screen;
    // Nonzero exactly while the layout callback is still waiting; GTK never hands out 0 as an id.
    guint layoutTick = 0;

    ~MapSession() {
        // The callback holds a plain pointer to this session and must not run once it is gone. The
        // container has to exist still, as its widget carries the callback.
        if (layoutTick != 0) {
            gtk_widget_remove_tick_callback(navigation->widget(), layoutTick);
        }
        // The screens go first: they clear themselves from the views they report to.
        screen.reset();
        navigation.reset();
        map.reset();
        buttons.clear();
        // The builder is not reset here: as the first member it is destroyed last, after the views
        // and the container.
        labels.clear();
    }
};

GtkNavigationContainer::Page buildDetailPage(GtkNavigationContainer& navigation,
                                             const ZelkViewController& browserScreen) {
    // Shared, because the returned page carries it: the screen and its views live on after this
    // function for as long as the page is held.
    auto session = std::make_shared<DetailSession>();
    session->builder = loadLayout(kDetailLayoutResource);
    GtkBuilder* builder = session->builder.get();
    session->screen = std::make_unique<ZelkStoreDetailViewController>(navigation, &browserScreen);
    ZelkStoreDetailViewController& screen = *session->screen;

    // Wraps a text view, keeps the adapter in the session and returns it for the screen. The
    // optional second id is the widget that this text names, as the telephone caption does for the
    // telephone field.
    auto text = [&](const char* id, const char* namedView = nullptr) {
        session->texts.push_back(std::make_unique<GtkMultilineTextView>(
            objectIn<GtkTextView>(builder, id),
            namedView ? objectIn<GtkWidget>(builder, namedView) : nullptr));
        return session->texts.back().get();
    };
    screen.setAddressField(text("detail_address"));
    screen.setTelephoneLabel(text("detail_telephone_caption", "detail_telephone"));
    screen.setTelephoneField(text("detail_telephone"));
    screen.setDayNamesColumn(text("detail_day_names"));
    screen.setOpeningTimesColumn(text("detail_opening_times"));
    screen.setHolidayOpeningTimesField(text("detail_holiday_times"));
    session->name = std::make_unique<GtkLabelView>(objectIn<GtkLabel>(builder, "detail_name"));
    screen.setNameField(session->name.get());
    session->holidayCaption =
        std::make_unique<GtkLabelView>(objectIn<GtkLabel>(builder, "detail_holiday_caption"),
                                       objectIn<GtkWidget>(builder, "detail_holiday_times"));
    screen.setHolidayHoursLabel(session->holidayCaption.get());

    session->back = std::make_unique<GtkButtonView>(objectIn<GtkButton>(builder, "detail_back_button"));
    GtkButtonView& back = *session->back;
    // The references are enough, since the screen and the button live in the same session as the
    // handler. Capturing the session itself would form a cycle, as it owns the button that owns
    // the handler, and it would never be freed.
    back.setClickHandler([&screen, &back] { screen.goBack(back); });
    screen.setBackButton(&back);

    GtkWidget* page = objectIn<GtkWidget>(builder, "detail_screen");
    ViewController* screenPointer = session->screen.get();
    // The loading call is handed over, not made here, so it runs only after all views above have
    // been set. Its plain pointer relies on the session stored in the same page.
    return GtkNavigationContainer::Page{
        screenPointer, page, session,
        [screenPointer = session->screen.get()] { screenPointer->viewDidLoad(); }};
}

}  // namespace

// Most of the services are references, so the objects behind them must outlive this locator and
// the screens it builds.
GtkStoreLocator::GtkStoreLocator(Services services) : services_(std::move(services)) {}

GtkScreenHost::Presentation GtkStoreLocator::buildMapPresentation() {
    // GtkBuilder needs the map widget's type to be registered when it parses the layout, so this
    // precedes loadLayout().
    g_type_ensure(SHUMATE_TYPE_SIMPLE_MAP);
    // Deleted from the main loop: the store locator closes from a click on its own bar, whose handler is
    // still running when the presentation is let go.
    std::shared_ptr<MapSession> session(new MapSession, [](MapSession* gone) {
        // Between the release of the last reference and this idle call the session is still whole,
        // but weak pointers to it can no longer be locked.
        g_idle_add_once([](gpointer data) { delete static_cast<MapSession*>(data); }, gone);
    });
    session->builder = loadLayout(kMapLayoutResource);
    GtkBuilder* builder = session->builder.get();

    session->navigation = std::make_unique<GtkNavigationContainer>(
        objectIn<GtkStack>(builder, "store_locator_stack"), services_.presenter);
    GtkNavigationContainer& navigation = *session->navigation;
    session->map = std::make_unique<GtkMapView>(objectIn<ShumateSimpleMap>(builder, "store_map"),
                                                std::make_unique<GeoCluePositionSource>(services_.desktopId));
    session->screen = ZelkMapViewController::create(
        ZelkMapViewController::Collaborators{services_.httpClient, services_.jsonReader,
                                             services_.progressOverlay, services_.viewFactory, navigation});
    ZelkMapViewController& screen = *session->screen;
    screen.setMap(session->map.get());

    navigation.setRoot(screen, objectIn<GtkWidget>(builder, "map_screen"));
    // The closures below are kept by the container and the buttons. A strong pointer in them would
    // keep the screen alive past its reset in the session's destructor, so it would outlast the
    // views it uses.
    std::weak_ptr<ZelkMapViewController> weakScreen = session->screen;
    navigation.setPrepare([weakScreen](const StoryboardSegue& segue, const std::any& sender) {
        if (auto mapScreen = weakScreen.lock()) {
            mapScreen->prepareForSegue(segue, sender);
        }
    });
    // Refers to the browser screen itself and not to this locator, so the closure below does not
    // depend on the locator's lifetime.
    const ZelkViewController& browserScreen = services_.browserScreen;
    // Runs anew for each transition, so every store gets a fresh page and session. The container
    // can be captured by reference because it owns this closure.
    navigation.registerSegue(ZelkMapViewController::kStoreInfoSegue, [&navigation, &browserScreen] {
        return buildDetailPage(navigation, browserScreen);
    });

    auto label = [&](const char* id, const char* control) {
        session->labels.push_back(std::make_unique<GtkLabelView>(objectIn<GtkLabel>(builder, id),
                                                                 objectIn<GtkWidget>(builder, control)));
        return session->labels.back().get();
    };
    screen.setProductsButtonLabel(label("map_products_label", "map_products_button"));
    screen.setStoresButtonLabel(label("map_stores_label", "map_stores_button"));
    screen.setBasketButtonLabel(label("map_basket_label", "map_basket_button"));
    screen.setCatalogueButtonLabel(label("map_catalogue_label", "map_catalogue_button"));
    screen.setMoreButtonLabel(label("map_more_label", "map_more_button"));

    // Each bar button carries the tag of the browser screen's button of the same role (from the layout).
    for (const char* id : {"map_products_button", "map_stores_button", "map_basket_button",
                           "map_catalogue_button", "map_more_button"}) {
        session->buttons.push_back(std::make_unique<GtkButtonView>(objectIn<GtkButton>(builder, id)));
        GtkButtonView& button = *session->buttons.back();
        button.setClickHandler([weakScreen, &button] {
            if (auto mapScreen = weakScreen.lock()) {
                mapScreen->menuButtonWasClicked(button);
            }
        });
    }
    GtkButtonView& basket = *session->buttons[2];
    basket.viewCore().setSubviewLayer(objectIn<GtkOverlay>(builder, "map_basket_button_layer"));
    screen.setBasketButton(&basket);

    GtkScreenHost::Presentation presentation;
    presentation.navigation = &navigation;
    presentation.destination = &screen;
    presentation.widget = navigation.widget();
    // The three pointers above are borrowed from the session, so they are valid only while this
    // owner is held.
    presentation.owner = session;
    // The screen places the badge by the basket button's width, so its views load once GTK has laid the
    // bar out.
    presentation.didShow = [weak = std::weak_ptr<MapSession>(session)] {
        auto shown = weak.lock();
        if (!shown) {
            return;
        }
        shown->layoutTick = gtk_widget_add_tick_callback(
            shown->navigation->widget(),
            [](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
                auto* laidOut = static_cast<MapSession*>(data);
                // Asked again on every frame: a width of 0 means not laid out yet, and the first
                // positive width loads the views, once.
                if (gtk_widget_get_width(laidOut->buttons[2]->widget()) <= 0) {
                    return G_SOURCE_CONTINUE;
                }
                // Cleared before the screen loads, because returning G_SOURCE_REMOVE already ends
                // the callback and the destructor must not remove it a second time.
                laidOut->layoutTick = 0;
                laidOut->screen->viewDidLoad();
                return G_SOURCE_REMOVE;
            },
            shown.get(), nullptr);
    };
    return presentation;
}

}  // namespace zelk
