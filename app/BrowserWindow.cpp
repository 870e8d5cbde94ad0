#include "app/BrowserWindow.h"

#include <webkit/webkit.h>

#include <cstdlib>

#include "platform/Log.h"

namespace zelk {

namespace {

constexpr const char* kWindowResource = "/com/zelk/Zelk/window.ui";
constexpr const char* kStyleResource = "/com/zelk/Zelk/style.css";
constexpr const char* kShowMapSegue = "showMapSegue";

// The mouse's back and forward buttons (X11 buttons 8 and 9).
constexpr guint kBackMouseButton = 8;
constexpr guint kForwardMouseButton = 9;

GObjectPtr<GtkBuilder> loadLayout(WebKitEnvironment& environment) {
    // The layout names WebKitWebView, and gives it the app's network session and web context.
    g_type_ensure(WEBKIT_TYPE_WEB_VIEW);
    auto builder = GObjectPtr<GtkBuilder>::adopt(gtk_builder_new());
    gtk_builder_expose_object(builder.get(), "network_session", G_OBJECT(environment.session()));
    gtk_builder_expose_object(builder.get(), "web_context", G_OBJECT(environment.context()));
    GError* error = nullptr;
    if (!gtk_builder_add_from_resource(builder.get(), kWindowResource, &error)) {
        // The layout is compiled into the program: failing to read it is a build fault, not a user's.
        g_error("zelk: cannot load the window layout: %s", error->message);
    }
    return builder;
}

}  // namespace

template <typename T>
T* BrowserWindow::object(const char* id) const {
    GObject* found = gtk_builder_get_object(builder_.get(), id);
    if (!found) {
        g_error("zelk: the window layout has no object \"%s\"", id);
    }
    return reinterpret_cast<T*>(found);
}

BrowserWindow::BrowserWindow(GtkApplication* application, Services services)
    : services_(std::move(services)),
      environment_(WebKitEnvironment::Options{services_.userAgent, services_.webProcessExtensionsDirectory}),
      cookieSync_(environment_.cookieManager(), services_.cookieStorage),
      builder_(loadLayout(environment_)),
      window_(object<GtkWindow>("window")),
      css_(GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new())) {
    gtk_window_set_application(window_, application);
    gtk_css_provider_load_from_resource(css_.get(), kStyleResource);
    gtk_style_context_add_provider_for_display(gtk_widget_get_display(GTK_WIDGET(window_)),
                                               GTK_STYLE_PROVIDER(css_.get()),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    // The screen's main view takes the views the screen moves there (the decorative search field).
    mainView_ = std::make_unique<GtkWidgetView>(object<GtkWidget>("main_view"));
    mainView_->viewCore().setSubviewLayer(object<GtkOverlay>("main_view"));

    webView_ = std::make_unique<GtkWebView>(object<WebKitWebView>("web_view"));
    searchField_ = std::make_unique<GtkSearchFieldView>(GtkSearchFieldView::Widgets{
        .decorativeField = object<GtkButton>("bogus_search_field"),
        .decorativePlaceholder = object<GtkLabel>("bogus_search_placeholder"),
        .decorativeArea = {object<GtkWidget>("search_row"), object<GtkWidget>("search_bar_background")},
        .searchBar = object<GtkWidget>("search_bar"),
        .entry = object<GtkSearchEntry>("search_entry"),
        .cancelButton = object<GtkButton>("search_cancel_button"),
        .dim = object<GtkWidget>("search_dim"),
    });
    suggestionList_ = std::make_unique<GtkSuggestionListView>(object<GtkListView>("search_results_list"),
                                                              object<GtkWidget>("search_results"));

    noConnectionView_ = std::make_unique<GtkWidgetView>(object<GtkWidget>("no_connection_view"));
    // The screen finds the heading and the text as the first two subviews.
    noConnectionView_->viewCore().adoptLayoutSubview(wrapLabel("no_connection_heading", nullptr));
    noConnectionView_->viewCore().adoptLayoutSubview(wrapLabel("no_connection_text", nullptr));

    // Frames the screen reads (the web view's) are relative to the main view.
    for (View* view : std::initializer_list<View*>{webView_.get(), noConnectionView_.get()}) {
        mainView_->viewCore().adoptLayoutSubview(*view);
    }

    progressOverlay_ = std::make_unique<GtkProgressOverlay>(object<GtkWidget>("progress_layer"),
                                                            object<GtkWidget>("progress_box"),
                                                            object<GtkSpinner>("progress_spinner"));
    sheetLayer_.layer = object<GtkWidget>("action_sheet_layer");
    sheetLayer_.revealer = object<GtkRevealer>("action_sheet_revealer");
    sheetLayer_.items = object<GtkBox>("action_sheet_items");
    sheetLayer_.cancel = object<GtkBox>("action_sheet_cancel");
    GtkActionSheet::connectLayer(sheetLayer_);
    alert_ = std::make_unique<GtkAlert>(object<GtkWidget>("alert_layer"), object<GtkLabel>("alert_title"),
                                        object<GtkLabel>("alert_message"), object<GtkButton>("alert_button"));
    viewFactory_ = std::make_unique<GtkViewFactory>(sheetLayer_, *alert_);
    screenHost_ =
        std::make_unique<GtkScreenHost>(object<GtkOverlay>("presentation_layer"),
                                        [this](const StoryboardSegue& segue, const std::any& sender) {
                                            screen_->prepareForSegue(segue, sender);
                                        });
    // One indicator in the decorative field, one beside the search entry for search mode.
    for (const char* id : {"network_activity_spinner", "search_activity_spinner"}) {
        activityIndicators_.push_back(
            std::make_unique<GtkNetworkActivityIndicator>(object<GtkSpinner>(id), services_.networkActivity));
    }

    screen_ = std::make_unique<ZelkViewController>(ZelkViewController::Collaborators{
        services_.runLoop, services_.cookieStorage, services_.userDefaults, services_.httpClient,
        services_.jsonReader, *progressOverlay_, *viewFactory_, *screenHost_, services_.deviceLocale,
        services_.systemVersion});
    const char* applicationId = g_application_get_application_id(G_APPLICATION(application));
    storeLocator_ = std::make_unique<StoreLocator>(
        StoreLocator::Services{services_.httpClient, services_.jsonReader, *progressOverlay_, *viewFactory_,
                               *screenHost_, *screen_, applicationId ? applicationId : ""});
    screenHost_->registerSegue(kShowMapSegue, [this] { return storeLocator_->buildMapPresentation(); });
    connectControls();
    connectKeyboardAndMouse();
}

BrowserWindow::~BrowserWindow() {
    // The screen goes first: it clears itself from the views it reports to.
    screen_.reset();
    gtk_style_context_remove_provider_for_display(gtk_widget_get_display(GTK_WIDGET(window_)),
                                                  GTK_STYLE_PROVIDER(css_.get()));
    css_.reset();
    builder_.reset();
}

GtkButtonView& BrowserWindow::wrapButton(const char* id) {
    buttons_.push_back(std::make_unique<GtkButtonView>(object<GtkButton>(id)));
    return *buttons_.back();
}

GtkLabelView& BrowserWindow::wrapLabel(const char* id, const char* namedControl) {
    labels_.push_back(std::make_unique<GtkLabelView>(
        object<GtkLabel>(id), namedControl ? object<GtkWidget>(namedControl) : nullptr));
    return *labels_.back();
}

void BrowserWindow::connectControls() {
    ZelkViewController& screen = *screen_;
    screen.setMainView(mainView_.get());
    screen.setWebView(webView_.get());
    screen.setNoConnectionView(noConnectionView_.get());
    screen.search().setSearchField(searchField_.get());
    screen.search().setSuggestionList(suggestionList_.get());
    screen.setProductsButtonLabel(&wrapLabel("products_label", "products_button"));
    screen.setStoresButtonLabel(&wrapLabel("stores_label", "stores_button"));
    screen.setBasketButtonLabel(&wrapLabel("basket_label", "basket_button"));
    screen.setCatalogueButtonLabel(&wrapLabel("catalogue_label", "catalogue_button"));
    screen.setMoreButtonLabel(&wrapLabel("more_label", "more_button"));

    // Each bar control reports its press with its tag; the layout gives the tags.
    for (const char* id : {"products_button", "stores_button", "basket_button", "catalogue_button",
                           "more_button", "search_bar_logo_button"}) {
        GtkButtonView& button = wrapButton(id);
        button.setClickHandler([this, &button] { screen_->menuButtonWasClicked(button); });
        mainView_->viewCore().adoptLayoutSubview(button);
    }
    GtkButtonView& stores = *buttons_[1];
    // The layout's transition to the store locator hangs on the find-stores button.
    stores.setClickHandler([this, &stores] {
        screen_->menuButtonWasClicked(stores);
        screenHost_->performSegueWithIdentifier(kShowMapSegue, static_cast<Button*>(&stores));
    });

    GtkButtonView& basket = *buttons_[2];
    // The badge sits on the basket button, in a layer of the layout wrapped around it.
    basket.viewCore().setSubviewLayer(object<GtkOverlay>("basket_button_layer"));
    screen.setBasketButton(&basket);

    GtkButtonView& tryAgain = wrapButton("try_again_button");
    tryAgain.setClickHandler([this] { screen_->tryAgain(); });
}

void BrowserWindow::connectKeyboardAndMouse() {
    // Capture phase on the window: the keys are judged before the focused widget (an entry, the web view)
    // sees them, so that the progress overlay can block them all.
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(&BrowserWindow::onKeyPressed), this);
    gtk_widget_add_controller(GTK_WIDGET(window_), keys);

    // "/" is a key that pages use too: it opens search mode only when nothing else took it, so it is judged
    // after the focused widget (the web view passes on the keys its page did not handle).
    GtkEventController* slash = gtk_event_controller_key_new();
    g_signal_connect(slash, "key-pressed", G_CALLBACK(&BrowserWindow::onKeyPressedUnhandled), this);
    gtk_widget_add_controller(GTK_WIDGET(window_), slash);

    GtkGesture* history = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(history), 0);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(history), GTK_PHASE_CAPTURE);
    g_signal_connect(history, "pressed", G_CALLBACK(&BrowserWindow::onHistoryButton), this);
    gtk_widget_add_controller(GTK_WIDGET(window_), GTK_EVENT_CONTROLLER(history));
}

bool BrowserWindow::focusIsInText() const {
    GtkWidget* focus = gtk_window_get_focus(window_);
    return focus && (GTK_IS_EDITABLE(focus) || GTK_IS_TEXT(focus));
}

gboolean BrowserWindow::onKeyPressed(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state,
                                     gpointer data) {
    return static_cast<BrowserWindow*>(data)->handleKey(keyval, state) ? TRUE : FALSE;
}

bool BrowserWindow::handleKey(guint keyval, GdkModifierType state) {
    if (progressOverlay_->isShown()) {
        // Every key waits until the page has loaded, as every click does.
        return true;
    }
    const GdkModifierType modifiers = static_cast<GdkModifierType>(
        state & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SHIFT_MASK | GDK_SUPER_MASK));
    if (alert_->isShown()) {
        if (keyval == GDK_KEY_Escape) {
            alert_->close();
            return true;
        }
        return false;
    }
    if (keyval == GDK_KEY_Escape) {
        if (GtkActionSheet::cancelShown(sheetLayer_)) {
            return true;
        }
        if (searchField_->isSearchModeShown()) {
            searchField_->cancel();
            return true;
        }
        return false;
    }
    if (sheetLayer_.shown || screenHost_->isPresenting()) {
        return false;
    }
    if ((keyval == GDK_KEY_f || keyval == GDK_KEY_F) && modifiers == GDK_CONTROL_MASK) {
        // As a tap on the decorative field: the screen decides whether search mode may start now.
        if (!searchField_->isSearchModeShown()) {
            searchField_->tapDecorativeField();
        }
        return true;
    }
    if (modifiers == GDK_ALT_MASK && (keyval == GDK_KEY_Left || keyval == GDK_KEY_KP_Left)) {
        webView_->goBack();
        return true;
    }
    if (modifiers == GDK_ALT_MASK && (keyval == GDK_KEY_Right || keyval == GDK_KEY_KP_Right)) {
        webView_->goForward();
        return true;
    }
    if (keyval == GDK_KEY_Back) {
        webView_->goBack();
        return true;
    }
    if (keyval == GDK_KEY_Forward) {
        webView_->goForward();
        return true;
    }
    return false;
}

gboolean BrowserWindow::onKeyPressedUnhandled(GtkEventControllerKey*, guint keyval, guint,
                                              GdkModifierType state, gpointer data) {
    auto* self = static_cast<BrowserWindow*>(data);
    const bool plain = (state & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK)) == 0;
    if (keyval != GDK_KEY_slash || !plain || self->focusIsInText() ||
        self->searchField_->isSearchModeShown() || self->sheetLayer_.shown || self->alert_->isShown() ||
        self->screenHost_->isPresenting()) {
        return FALSE;
    }
    self->searchField_->tapDecorativeField();
    return TRUE;
}

void BrowserWindow::onHistoryButton(GtkGestureClick* gesture, int, double, double, gpointer data) {
    auto* self = static_cast<BrowserWindow*>(data);
    const guint button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
    if (button != kBackMouseButton && button != kForwardMouseButton) {
        gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_DENIED);
        return;
    }
    // Claimed, so the web view does not take the press as well.
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
    if (self->progressOverlay_->isShown() || self->sheetLayer_.shown || self->alert_->isShown() ||
        self->screenHost_->isPresenting()) {
        return;
    }
    if (button == kBackMouseButton) {
        self->webView_->goBack();
    } else {
        self->webView_->goForward();
    }
}

void BrowserWindow::present() {
    progressOverlay_->show();
    cookieSync_.start([this] {
        gtk_window_present(window_);
        gtk_widget_add_tick_callback(GTK_WIDGET(window_), &BrowserWindow::onTick, this, nullptr);
    });
}

gboolean BrowserWindow::onTick(GtkWidget*, GdkFrameClock*, gpointer data) {
    auto* self = static_cast<BrowserWindow*>(data);
    if (gtk_widget_get_width(self->mainView_->widget()) <= 0) {
        return G_SOURCE_CONTINUE;
    }
    self->laidOut_ = true;
    self->setUpScreenOnceLaidOut();
    return G_SOURCE_REMOVE;
}

void BrowserWindow::setUpScreen() {
    setUpWanted_ = true;
    setUpScreenOnceLaidOut();
}

void BrowserWindow::setUpScreenOnceLaidOut() {
    if (screenSetUp_ || !setUpWanted_ || !laidOut_) {
        return;
    }
    screenSetUp_ = true;
    // The screen shows the overlay again when its first load starts.
    progressOverlay_->dismiss();
    screen_->viewDidLoad();
}

}  // namespace zelk
