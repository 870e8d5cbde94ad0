// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/BrowserWindow.h"

#include <webkit/webkit.h>

#include <set>
#include <string>

#include "BuildConfig.h"
#include "browser/PageZoom.h"

#include "platform/Log.h"
#include "platform/Translation.h"
#include "platform/glib/GettextAppLanguage.h"
#include "platform/gtk/GtkBadgePlacement.h"
#include "platform/gtk/GtkLayoutTexts.h"

namespace zelk {

namespace {

// Builds the browser window from a layout resource, wraps its widgets in view objects, hands those
// to the screen controller and the store locator, and routes user input to them. Shortcuts and the
// mouse's side buttons go through runCommand, where CommandRules decides from a snapshot of the
// window's state; most decisions then activate one of the window's own actions. An action
// activated directly skips that decision. The first load waits for two events that may come in
// either order: the callback started by present() and the call of setUpScreen().
constexpr const char* kWindowResource = "/com/zelk/Zelk/window.ui";
constexpr const char* kStyleResource = "/com/zelk/Zelk/style.css";
constexpr const char* kShowMapSegue = "showMapSegue";
// Compared with the integer target that a pressed bar button passes to "bar-button", so it has to
// equal the target the layout gives the find-stores button. If the two part, the click still
// reaches the screen but the map no longer opens.
constexpr int kFindStoresTag = 2;

// The mouse's back and forward buttons (X11 buttons 8 and 9).
constexpr guint kBackMouseButton = 8;
constexpr guint kForwardMouseButton = 9;

using Command = CommandRules::Command;
using Action = CommandRules::Action;

// The keyboard's commands. Capture-phase shortcuts are judged before the focused widget (an entry, the web
// view) sees the key, so that the progress overlay can block them; "/" is a key that pages use too, so it
// is judged after the focused widget has passed it on.
struct Shortcut {
    // GTK's trigger syntax, in which "|" separates alternatives: "<Control>r|F5|Reload" is one
    // shortcut that any of three keys sets off.
    const char* trigger;
    Command command;
    // Capture or bubble only: connectKeyboardAndMouse makes a controller for these two phases, and
    // an entry with another phase would be added to neither.
    GtkPropagationPhase phase;
};
constexpr Shortcut kShortcuts[] = {
    {"Escape", Command::escape, GTK_PHASE_CAPTURE},
    {"<Control>f", Command::find, GTK_PHASE_CAPTURE},
    {"<Alt>Left|<Alt>KP_Left|Back", Command::back, GTK_PHASE_CAPTURE},
    {"<Alt>Right|<Alt>KP_Right|Forward", Command::forward, GTK_PHASE_CAPTURE},
    {"<Control>r|F5|Reload", Command::reload, GTK_PHASE_CAPTURE},
    {"<Control>plus|<Control>equal|<Control>KP_Add|ZoomIn", Command::zoomIn, GTK_PHASE_CAPTURE},
    {"<Control>minus|<Control>KP_Subtract|ZoomOut", Command::zoomOut, GTK_PHASE_CAPTURE},
    {"<Control>0|<Control>KP_0", Command::zoomReset, GTK_PHASE_CAPTURE},
    {"slash", Command::slash, GTK_PHASE_BUBBLE},
};

// The caller gets the only reference to a new builder. g_error ends the process, so a builder that
// is returned has its layout loaded and callers need no check.
GObjectPtr<GtkBuilder> loadLayout() {
    // The layout names the progress overlay's layer.
    g_type_ensure(GtkProgressOverlay::layerType());
    auto builder = GObjectPtr<GtkBuilder>::adopt(gtk_builder_new());
    g_autoptr(GError) error = nullptr;
    if (!gtk_builder_add_from_resource(builder.get(), kWindowResource, &error)) {
        // The layout is compiled into the program: failing to read it is a build fault, not a user's.
        g_error("zelk: cannot load the window layout: %s", error->message);
    }
    return builder;
}

}  // namespace

// Looks an object up by its layout id; a missing id ends the process, so the result is never null.
// The cast is not checked at run time: T has to be the type the layout gives that id. The pointer
// is borrowed from builder_, which must therefore be filled before the first call, the one that
// sets window_.
template <typename T>
T* BrowserWindow::object(const char* id) const {
    GObject* found = gtk_builder_get_object(builder_.get(), id);
    if (!found) {
        g_error("zelk: the window layout has no object \"%s\"", id);
    }
    return reinterpret_cast<T*>(found);
}

// Members are initialised in the order the class declares them, whatever the order written here:
// services_ and page_ have to come before cookieSync_, and builder_ before window_. The page must
// not be null, since its environment is used at once. The body reads services_, as the parameter
// has been moved from. The objects made below take references to earlier ones, so their order
// matters too.
BrowserWindow::BrowserWindow(GtkApplication* application, Services services, std::unique_ptr<ShopPage> page)
    : services_(std::move(services)),
      page_(std::move(page)),
      cookieSync_(page_->environment().cookieManager(), services_.cookieStorage),
      builder_(loadLayout()),
      window_(object<GtkWindow>("window")),
      css_(GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new())) {
    gtk_window_set_application(window_, application);
    gtk_css_provider_load_from_resource(css_.get(), kStyleResource);
    // The style sheet applies to every widget the process shows on this display, not just to this
    // window, which is why the destructor has to take it off again.
    gtk_style_context_add_provider_for_display(gtk_widget_get_display(GTK_WIDGET(window_)),
                                               GTK_STYLE_PROVIDER(css_.get()),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    webView_ = &page_->webView();
    // The web view comes with the page and is not in the layout, so it is put in by hand as the
    // first child of the box. webView_ only points into page_, which has to stay alive as long as
    // it is used.
    gtk_box_prepend(object<GtkBox>("page_box"), GTK_WIDGET(webView_->webKitWebView()));
    searchField_ = std::make_unique<GtkSearchFieldView>(GtkSearchFieldView::Widgets{
        .decorativeField = object<GtkButton>("bogus_search_field"),
        .decorativePlaceholder = object<GtkLabel>("bogus_search_placeholder"),
        .decorativeArea = {object<GtkWidget>("search_bar_logo_button"),
                           object<GtkWidget>("bogus_search_bar")},
        .searchBar = object<GtkWidget>("search_bar"),
        .entry = object<GtkSearchEntry>("search_entry"),
        .cancelButton = object<GtkButton>("search_cancel_button"),
        .dim = object<GtkWidget>("search_dim"),
    });
    suggestionList_ = std::make_unique<GtkSuggestionListView>(object<GtkListView>("search_results_list"),
                                                              object<GtkWidget>("search_results"));

    // One layer shared by several users: the chrome gets a pointer to this member, and
    // commandState reads its shown pointer to tell whether a menu is open. Its widgets are filled
    // in before connectLayer receives it.
    sheetLayer_.layer = object<GtkWidget>("action_sheet_layer");
    sheetLayer_.revealer = object<GtkRevealer>("action_sheet_revealer");
    sheetLayer_.items = object<GtkBox>("action_sheet_items");
    sheetLayer_.cancel = object<GtkBox>("action_sheet_cancel");
    GtkActionSheet::connectLayer(sheetLayer_);

    GtkBrowserChrome::Widgets chrome;
    // The index is the place in the chrome's arrays, not the tag that a button sends: index 2 is
    // the basket here, while tag 2 is the one that opens the map.
    const char* bar[5][2] = {{"products_label", "products_button"},
                             {"stores_label", "stores_button"},
                             {"basket_label", "basket_button"},
                             {"catalogue_label", "catalogue_button"},
                             {"more_label", "more_button"}};
    for (int index = 0; index < 5; ++index) {
        chrome.barLabels[index] = object<GtkLabel>(bar[index][0]);
        chrome.barButtons[index] = object<GtkWidget>(bar[index][1]);
    }
    chrome.badge = object<GtkLabel>("basket_badge");
    GtkBadgePlacement::attach(object<GtkOverlay>("basket_button_layer"), chrome.badge);
    chrome.webView = GTK_WIDGET(webView_->webKitWebView());
    chrome.noConnectionView = object<AdwStatusPage>("no_connection_view");
    chrome.sheetLayer = &sheetLayer_;
    chrome.noticeRevealer = object<GtkRevealer>("notice_revealer");
    chrome.noticeLabel = object<GtkLabel>("notice_label");
    chrome_ = std::make_unique<GtkBrowserChrome>(chrome);

    progressOverlay_ = std::make_unique<GtkProgressOverlay>(
        object<GtkWidget>("progress_layer"), object<GtkWidget>("progress_box"),
        object<GtkSpinner>("progress_spinner"), object<GtkButton>("progress_stop_button"));
    alert_ = std::make_unique<GtkAlert>(GTK_WIDGET(window_));
    viewFactory_ = std::make_unique<GtkViewFactory>(*alert_);
    // screen_ does not exist yet at this point. The lambda reads it when a segue is performed, so
    // none may be performed before the constructor has made the screen.
    auto prepare = [this](const StoryboardSegue& segue, const std::any& sender) {
        screen_->prepareForSegue(segue, sender);
    };
    // Without navigation pages pages_ stays null, and the store locator below is handed that null
    // pointer; the screen host then works on the presentation layer instead.
    if (GtkNavigationPages::available()) {
        // The browser screen is the first of the window's pages; the store locator's are pushed over it.
        pages_ = std::make_unique<GtkNavigationPages>(object<GtkWidget>("screen"), build::kAppName);
        gtk_overlay_set_child(object<GtkOverlay>("main_view"), pages_->widget());
        screenHost_ = std::make_unique<GtkScreenHost>(*pages_, prepare);
    } else {
        screenHost_ = std::make_unique<GtkScreenHost>(object<GtkOverlay>("presentation_layer"), prepare);
    }
    // One indicator in the decorative field, one beside the search entry for search mode.
    for (const char* id : {"network_activity_spinner", "search_activity_spinner"}) {
        activityIndicators_.push_back(
            std::make_unique<GtkNetworkActivityIndicator>(object<GtkSpinner>(id), services_.networkActivity));
    }

    // The window's own texts, set again in the shop's language whenever the screen applies a locale; the
    // texts the screen sets itself (the shop's captions and the search field's placeholder) are not among
    // them.
    layoutTexts_ = std::make_unique<GtkLayoutTexts>(
        kWindowResource,
        std::set<std::string>{"search_bar_logo_button", "bogus_search_field", "network_activity_spinner",
                              "search_entry", "search_activity_spinner", "search_cancel_button",
                              "try_again_button", "search_results_list", "progress_box",
                              "progress_stop_button"});
    appLanguage_ = std::make_unique<GettextAppLanguage>([this] {
        layoutTexts_->apply(builder_.get());
        // The web view has no id in the layout, so the layout texts cannot reach it and its
        // accessible label is translated here. The -1 ends the list of properties.
        gtk_accessible_update_property(GTK_ACCESSIBLE(webView_->webKitWebView()),
                                       GTK_ACCESSIBLE_PROPERTY_LABEL, _("Shop page"), -1);
    });
    // Made after the overlay, the chrome, the screen host and the language object, because the
    // pointers to them are dereferenced here.
    screen_ = std::make_unique<ZelkViewController>(ZelkViewController::Collaborators{
        services_.runLoop, services_.cookieStorage, services_.userDefaults, services_.httpClient,
        services_.jsonReader, *progressOverlay_, *chrome_, *screenHost_, services_.deviceLocale,
        services_.systemVersion, appLanguage_.get()});
    screen_->setWebView(webView_);
    screen_->search().setSearchField(searchField_.get());
    screen_->search().setSuggestionList(suggestionList_.get());
    // An application may have no id, in which case GLib returns null; the store locator then gets
    // an empty string.
    const char* applicationId = g_application_get_application_id(G_APPLICATION(application));
    storeLocator_ = std::make_unique<StoreLocator>(
        StoreLocator::Services{services_.httpClient, services_.runLoop, *progressOverlay_, *viewFactory_,
                               *screenHost_, *screen_, applicationId ? applicationId : "", pages_.get()});
    // Ties the name that the "bar-button" handler performs to the store locator. It is registered
    // before connectActions adds that handler, so the segue is known by the first click.
    screenHost_->registerSegue(kShowMapSegue, [this] { return storeLocator_->buildMapPresentation(); });
    connectActions();
    connectKeyboardAndMouse();
    g_signal_connect(webView_->webKitWebView(), "notify::title",
                     G_CALLBACK(&BrowserWindow::onPageTitleChanged), this);
}

BrowserWindow::~BrowserWindow() {
    // The screen goes first: it clears itself from the views it reports to.
    screen_.reset();
    // Needs window_ to name the display and css_ to name the provider, so it comes before both
    // css_ and builder_ are let go. The display holds a reference of its own and would keep
    // applying the style sheet after the window is gone.
    gtk_style_context_remove_provider_for_display(gtk_widget_get_display(GTK_WIDGET(window_)),
                                                  GTK_STYLE_PROVIDER(css_.get()));
    css_.reset();
    builder_.reset();
}

// Adds the actions that the layout addresses with the prefix "win." and that runCommand activates
// by their bare names. These handlers do not consult CommandRules; a caller that wants loading,
// alerts or menus taken into account goes through runCommand.
void BrowserWindow::connectActions() {
    // The bar's buttons and the logo name "win.bar-button" with their tag as its target in the layout.
    auto barButton = +[](GSimpleAction*, GVariant* tag, gpointer data) {
        auto* self = static_cast<BrowserWindow*>(data);
        const int pressed = g_variant_get_int32(tag);
        // The screen hears of each tag, 2 included; for that one the map segue follows, after the
        // screen has handled the click.
        self->screen_->menuButtonWasClicked(pressed);
        // The transition to the store locator hangs on the find-stores button.
        if (pressed == kFindStoresTag) {
            self->screenHost_->performSegueWithIdentifier(kShowMapSegue, pressed);
        }
    };
    // The "i" makes "bar-button" take a 32-bit integer, which g_variant_get_int32 above relies on.
    // The other actions take no parameter, so runCommand can activate them with a null one. The
    // array may be local, as GLib makes its own action objects from it during the call.
    const GActionEntry entries[] = {
        {"bar-button", barButton, "i", nullptr, nullptr, {}},
        {"try-again",
         +[](GSimpleAction*, GVariant*, gpointer data) {
             static_cast<BrowserWindow*>(data)->screen_->tryAgain();
         },
         nullptr,
         nullptr,
         nullptr,
         {}},
        {"find",
         +[](GSimpleAction*, GVariant*, gpointer data) {
             static_cast<BrowserWindow*>(data)->searchField_->tapDecorativeField();
         },
         nullptr,
         nullptr,
         nullptr,
         {}},
        {"back",
         +[](GSimpleAction*, GVariant*, gpointer data) {
             static_cast<BrowserWindow*>(data)->webView_->goBack();
         },
         nullptr,
         nullptr,
         nullptr,
         {}},
        {"forward",
         +[](GSimpleAction*, GVariant*, gpointer data) {
             static_cast<BrowserWindow*>(data)->webView_->goForward();
         },
         nullptr,
         nullptr,
         nullptr,
         {}},
        {"stop",
         +[](GSimpleAction*, GVariant*, gpointer data) {
             static_cast<BrowserWindow*>(data)->screen_->stopLoading();
         },
         nullptr,
         nullptr,
         nullptr,
         {}},
        {"reload",
         +[](GSimpleAction*, GVariant*, gpointer data) {
             static_cast<BrowserWindow*>(data)->webView_->reload();
         },
         nullptr,
         nullptr,
         nullptr,
         {}},
        {"zoom-in",
         +[](GSimpleAction*, GVariant*, gpointer data) { static_cast<BrowserWindow*>(data)->zoom(+1); },
         nullptr,
         nullptr,
         nullptr,
         {}},
        {"zoom-out",
         +[](GSimpleAction*, GVariant*, gpointer data) { static_cast<BrowserWindow*>(data)->zoom(-1); },
         nullptr,
         nullptr,
         nullptr,
         {}},
        {"zoom-reset",
         +[](GSimpleAction*, GVariant*, gpointer data) { static_cast<BrowserWindow*>(data)->zoom(0); },
         nullptr,
         nullptr,
         nullptr,
         {}},
    };
    g_action_map_add_action_entries(G_ACTION_MAP(window_), entries, G_N_ELEMENTS(entries), this);
}

void BrowserWindow::connectKeyboardAndMouse() {
    // The phase belongs to a controller, not to a single shortcut, so there is one controller for
    // each: eight shortcuts land in the capture one and "/" alone in the bubble one.
    for (GtkPropagationPhase phase : {GTK_PHASE_CAPTURE, GTK_PHASE_BUBBLE}) {
        GtkEventController* shortcuts = gtk_shortcut_controller_new();
        gtk_event_controller_set_propagation_phase(shortcuts, phase);
        for (const Shortcut& shortcut : kShortcuts) {
            if (shortcut.phase != phase) {
                continue;
            }
            // Nothing here is unreferenced: the shortcut takes over its trigger and action, the
            // controller takes the shortcut, and the window takes the controller.
            GtkShortcut* made =
                gtk_shortcut_new(gtk_shortcut_trigger_parse_string(shortcut.trigger),
                                 gtk_callback_action_new(&BrowserWindow::onShortcut, this, nullptr));
            // The command travels with the shortcut as its arguments.
            gtk_shortcut_set_arguments(made, g_variant_new_int32(static_cast<gint32>(shortcut.command)));
            gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(shortcuts), made);
        }
        gtk_widget_add_controller(GTK_WIDGET(window_), shortcuts);
    }

    // Every other key is blocked while a page loads, as every click on the app's screen is; the keys that
    // close the window or quit go on to the application's accelerators.
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(&BrowserWindow::onKeyPressed), this);
    gtk_widget_add_controller(GTK_WIDGET(window_), keys);

    GtkGesture* history = gtk_gesture_click_new();
    // A gesture listens either to one button or, with 0, to all of them. Two buttons are wanted,
    // so it takes all and onHistoryButton sorts them out.
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(history), 0);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(history), GTK_PHASE_CAPTURE);
    g_signal_connect(history, "pressed", G_CALLBACK(&BrowserWindow::onHistoryButton), this);
    gtk_widget_add_controller(GTK_WIDGET(window_), GTK_EVENT_CONTROLLER(history));
}

// Knows GTK's text widgets only. With the caret in a text field of a web page the focus widget is
// the web view, and the answer is false; it is false as well when nothing has the focus.
bool BrowserWindow::focusIsInText() const {
    GtkWidget* focus = gtk_window_get_focus(window_);
    return focus && (GTK_IS_EDITABLE(focus) || GTK_IS_TEXT(focus));
}

// Read afresh from the views for each decision, so there is no copy of these states that could
// fall out of step with them.
CommandRules::State BrowserWindow::commandState() const {
    return CommandRules::State{
        .loading = progressOverlay_->isShown(),
        .alertShown = alert_->isShown(),
        .menuShown = sheetLayer_.shown != nullptr,
        .otherScreenShown = screenHost_->isPresenting(),
        .searchActive = searchField_->isSearchModeShown(),
        .focusInText = focusIsInText(),
    };
}

// Returns whether the input is used up: only Action::pass gives false and lets a key travel on. If
// Ctrl+R is judged swallow, nothing is reloaded and the key still ends here; judged reload, the
// "reload" action runs and the key ends here too.
bool BrowserWindow::runCommand(Command command) {
    const Action action = CommandRules::decide(command, commandState());
    // The names passed to this have to match the entries in connectActions letter for letter; the
    // compiler cannot check them.
    auto activate = [this](const char* name) {
        g_action_group_activate_action(G_ACTION_GROUP(window_), name, nullptr);
    };
    switch (action) {
        case Action::pass:
            return false;
        case Action::swallow:
            return true;
        case Action::enterSearch:
            activate("find");
            return true;
        case Action::leaveSearch:
            searchField_->cancel();
            return true;
        case Action::goBack:
            activate("back");
            return true;
        case Action::goForward:
            activate("forward");
            return true;
        case Action::reload:
            activate("reload");
            return true;
        case Action::zoomIn:
            activate("zoom-in");
            return true;
        case Action::zoomOut:
            activate("zoom-out");
            return true;
        case Action::zoomReset:
            activate("zoom-reset");
            return true;
        case Action::stopLoading:
            activate("stop");
            return true;
        case Action::closeAlert:
            alert_->close();
            return true;
        case Action::closeMenu:
            GtkActionSheet::cancelShown(sheetLayer_);
            return true;
    }
    // Every case above returns, so only a value outside them gets here. As there is no default
    // case, a compiler's switch warning can point out an Action that was added without being
    // handled.
    return false;
}

// The three zoom actions pass +1, -1 and 0, the last for the reset. The next level is worked out
// from the one the web view has now.
void BrowserWindow::zoom(int direction) {
    webView_->setZoomLevel(PageZoom::next(webView_->zoomLevel(), direction));
}

// A page may have no title yet (null) or an empty one; in both cases the window shows the app's
// name.
void BrowserWindow::onPageTitleChanged(GObject* webView, GParamSpec*, gpointer data) {
    const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(webView));
    gtk_window_set_title(static_cast<BrowserWindow*>(data)->window_,
                         title && *title ? title : build::kAppName);
}

// Turns the integer stored by connectKeyboardAndMouse back into its Command. FALSE tells GTK that
// the key was not used, so it goes on to other handlers.
gboolean BrowserWindow::onShortcut(GtkWidget*, GVariant* arguments, gpointer data) {
    return static_cast<BrowserWindow*>(data)->runCommand(static_cast<Command>(g_variant_get_int32(arguments)))
               ? TRUE
               : FALSE;
}

gboolean BrowserWindow::onKeyPressed(GtkEventControllerKey* controller, guint keyval, guint, GdkModifierType,
                                     gpointer data) {
    // Escape has a shortcut of its own, which may stop the load.
    if (keyval == GDK_KEY_Escape) {
        return FALSE;
    }
    auto* self = static_cast<BrowserWindow*>(data);
    const Command command =
        self->isCloseOrQuitKey(gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller)))
            ? Command::closeOrQuit
            : Command::otherKey;
    // Only blocks keys and never carries out a command: any answer but swallow lets the key
    // through. Ctrl+W, for example, is judged as closeOrQuit and a plain letter as otherKey.
    return CommandRules::decide(command, self->commandState()) == Action::swallow ? TRUE : FALSE;
}

// Without an application or an event the answer is false, and the caller then treats the key as
// any other. An action that has no accelerators gives an empty list, which the inner loop passes
// over.
bool BrowserWindow::isCloseOrQuitKey(GdkEvent* event) const {
    GtkApplication* application = gtk_window_get_application(window_);
    if (!application || !event) {
        return false;
    }
    // The keys are the application's accelerators for the two actions, whatever they were set to.
    for (const char* action : {"window.close", "app.quit"}) {
        g_auto(GStrv) accels = gtk_application_get_accels_for_action(application, action);
        for (char** accel = accels; *accel; ++accel) {
            auto trigger = GObjectPtr<GtkShortcutTrigger>::adopt(gtk_shortcut_trigger_parse_string(*accel));
            // FALSE means that mnemonics are not active. A partial match, one found when the
            // active keyboard layout is ignored, counts as well as an exact one.
            if (trigger && gtk_shortcut_trigger_trigger(trigger.get(), event, FALSE) != GDK_KEY_MATCH_NONE) {
                return true;
            }
        }
    }
    return false;
}

void BrowserWindow::onHistoryButton(GtkGestureClick* gesture, int, double, double, gpointer data) {
    auto* self = static_cast<BrowserWindow*>(data);
    const guint button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
    if (button != kBackMouseButton && button != kForwardMouseButton) {
        // Denying gives the press up, so an ordinary click with button 1 still reaches the widgets
        // below.
        gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_DENIED);
        return;
    }
    // Claimed, so the web view does not take the press as well.
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
    // Judged by the same rules as Alt+Left and Alt+Right. The result is not needed, since the
    // press is already claimed: even a command judged pass does not hand it to the page.
    self->runCommand(button == kBackMouseButton ? Command::back : Command::forward);
}

// The window appears only when cookieSync_ calls back, and the first load waits for that too. The
// overlay is put up before, so the window is covered from its first appearance.
void BrowserWindow::present() {
    progressOverlay_->show();
    cookieSync_.start([this] {
        gtk_window_present(window_);
        shown_ = true;
        setUpScreenOnceShown();
    });
}

void BrowserWindow::setUpScreen() {
    setUpWanted_ = true;
    setUpScreenOnceShown();
}

// Both present() and setUpScreen() end here, and whichever comes last starts the screen. If
// setUpScreen() comes first, shown_ is still false and this returns; the callback in present()
// then sets it and calls again. Further calls do nothing, because screenSetUp_ stays true.
void BrowserWindow::setUpScreenOnceShown() {
    if (screenSetUp_ || !setUpWanted_ || !shown_) {
        return;
    }
    // Set before the calls below, so that a call coming back here from within them returns at
    // once.
    screenSetUp_ = true;
    // The screen shows the overlay again when its first load starts.
    progressOverlay_->dismiss();
    // Has to follow the dismissal: the other way round, the overlay shown for the first load would
    // be taken down again.
    screen_->viewDidLoad();
}

}  // namespace zelk
