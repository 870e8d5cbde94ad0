// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/GtkWebView.h"

#include <gio/gunixfdlist.h>
#include <gtk/gtk.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/ContextMenuRules.h"
#include "platform/DesktopUrl.h"
#include "platform/LoggableUrl.h"
#include "platform/Translation.h"
#include "platform/glib/CxxCallbacks.h"
#include "platform/gtk/webextension/PageScriptMessage.h"

namespace zelk {

namespace {

// Script of navigateFromThePage, run in a world of the app's own so that the page's script cannot change
// what it does.
constexpr const char* kNavigationScript = "window.location.assign(url);";
constexpr const char* kNavigationWorld = "zelk-navigation";

// Tab presses on the way through the page at once: more than a typist gets ahead of the web process.
constexpr std::size_t kTabsToThePage = 8;

bool isTab(guint keyval) {
    return keyval == GDK_KEY_Tab || keyval == GDK_KEY_ISO_Left_Tab || keyval == GDK_KEY_KP_Tab;
}

struct ScriptCall {
    WebView::ScriptCompletion completion;
};

struct ChannelOffer {
    GtkWebView* view;
    std::uint64_t channel;
};

struct DesktopLaunch {
    GtkWebView* view;
    std::string url;
};

// Whether two absolute URLs have one scheme, host and port.
bool sameOrigin(const char* one, const char* other) {
    g_autoptr(GUri) first = g_uri_parse(one, G_URI_FLAGS_NONE, nullptr);
    g_autoptr(GUri) second = g_uri_parse(other, G_URI_FLAGS_NONE, nullptr);
    if (!first || !second || !g_uri_get_host(first) || !g_uri_get_host(second)) {
        return false;
    }
    return g_ascii_strcasecmp(g_uri_get_scheme(first), g_uri_get_scheme(second)) == 0 &&
           g_ascii_strcasecmp(g_uri_get_host(first), g_uri_get_host(second)) == 0 &&
           g_uri_get_port(first) == g_uri_get_port(second);
}

std::string describe(const char* uri, const GError* error) {
    std::string description = error && error->message ? error->message : "unknown error";
    if (uri && *uri) {
        description += " (" + loggableUrl(uri) + ")";
    }
    return description;
}

}  // namespace

GtkWebView::GtkWebView(WebKitWebView* webView)
    : view_(GObjectPtr<WebKitWebView>::sink(webView)),
      pending_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {
    handlers_[0] = g_signal_connect(webView, "load-changed", G_CALLBACK(&GtkWebView::onLoadChanged), this);
    handlers_[1] = g_signal_connect(webView, "load-failed", G_CALLBACK(&GtkWebView::onLoadFailed), this);
    handlers_[2] = g_signal_connect(webView, "decide-policy", G_CALLBACK(&GtkWebView::onDecidePolicy), this);
    handlers_[3] =
        g_signal_connect(webView, "notify::is-loading", G_CALLBACK(&GtkWebView::onIsLoading), this);
    // WebKit keeps a text view of its own inside the web view to read the key bindings of editing keys. It is
    // never drawn, but it can take the focus: Tab past the page's last link would land there and stay.
    for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(webView)); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        if (GTK_IS_TEXT_VIEW(child)) {
            gtk_widget_set_can_focus(child, FALSE);
        }
    }
    handlers_[4] = g_signal_connect(webView, "notify::root", G_CALLBACK(&GtkWebView::onRootChanged), this);
    handlers_[5] =
        g_signal_connect(webView, "user-message-received", G_CALLBACK(&GtkWebView::onUserMessage), this);
    handlers_[6] = g_signal_connect(webView, "create", G_CALLBACK(&GtkWebView::onCreate), this);
    handlers_[7] = g_signal_connect(webView, "web-process-terminated",
                                    G_CALLBACK(&GtkWebView::onWebProcessTerminated), this);
    handlers_[8] = g_signal_connect(webView, "context-menu", G_CALLBACK(&GtkWebView::onContextMenu), this);
    if (WebKitNetworkSession* session = webkit_web_view_get_network_session(webView)) {
        session_ = GObjectPtr<WebKitNetworkSession>::retain(session);
        downloadHandler_ =
            g_signal_connect(session, "download-started", G_CALLBACK(&GtkWebView::onDownloadStarted), this);
    }
    followWindow();
}

GtkWebView::~GtkWebView() {
    for (gulong handler : handlers_) {
        g_signal_handler_disconnect(view_.get(), handler);
    }
    if (downloadHandler_) {
        g_signal_handler_disconnect(session_.get(), downloadHandler_);
    }
    leaveWindow();
    forgetTabs();
    g_cancellable_cancel(pending_.get());
}

// A key the page does not take comes back from WebKit as the same event, put on the display's queue again,
// and goes from the window to the focused widget like any other key. A Tab past the page's last link (or a
// Shift+Tab before its first) has by then moved the focus out of the page already, and the window would
// move it once more for the same press: one control would be skipped. The window's key controller here runs
// before anything else sees the key (capture phase) and stops such a Tab on its way back. A Tab that comes
// back with the focus still in the page moves it on as the window's own Tab does.
void GtkWebView::followWindow() {
    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view_.get()));
    GtkWidget* window = root ? GTK_WIDGET(root) : nullptr;
    if (windowKeys_ && gtk_event_controller_get_widget(windowKeys_) == window) {
        return;
    }
    leaveWindow();
    if (!window) {
        return;
    }
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_name(keys, "zelk-page-tab");
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(&GtkWebView::onWindowKeyPressed), this);
    gtk_widget_add_controller(window, keys);
    windowKeys_ = keys;
    g_object_add_weak_pointer(G_OBJECT(keys), reinterpret_cast<gpointer*>(&windowKeys_));
}

void GtkWebView::leaveWindow() {
    if (!windowKeys_) {
        return;
    }
    GtkEventController* keys = windowKeys_;
    g_object_remove_weak_pointer(G_OBJECT(keys), reinterpret_cast<gpointer*>(&windowKeys_));
    windowKeys_ = nullptr;
    g_signal_handlers_disconnect_by_data(keys, this);
    gtk_widget_remove_controller(gtk_event_controller_get_widget(keys), keys);
}

void GtkWebView::onRootChanged(GObject*, GParamSpec*, gpointer data) {
    static_cast<GtkWebView*>(data)->followWindow();
}

bool GtkWebView::focusIsInside() const {
    GtkWidget* view = GTK_WIDGET(view_.get());
    GtkRoot* root = gtk_widget_get_root(view);
    GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
    return focus && (focus == view || gtk_widget_is_ancestor(focus, view));
}

void GtkWebView::forgetTabs() {
    for (GdkEvent* event : tabsToThePage_) {
        gdk_event_unref(event);
    }
    tabsToThePage_.clear();
}

gboolean GtkWebView::onWindowKeyPressed(GtkEventControllerKey* keys, guint keyval, guint, GdkModifierType,
                                        gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(keys));
    if (!event || !isTab(keyval)) {
        return GDK_EVENT_PROPAGATE;
    }
    for (auto sent = self->tabsToThePage_.begin(); sent != self->tabsToThePage_.end(); ++sent) {
        if (*sent == event) {
            // Back from the page, which did not take it.
            self->tabsToThePage_.erase(sent);
            gdk_event_unref(event);
            return self->focusIsInside() ? GDK_EVENT_PROPAGATE : GDK_EVENT_STOP;
        }
    }
    if (self->focusIsInside()) {
        self->tabsToThePage_.push_back(gdk_event_ref(event));
        if (self->tabsToThePage_.size() > kTabsToThePage) {
            gdk_event_unref(self->tabsToThePage_.front());
            self->tabsToThePage_.pop_front();
        }
    }
    return GDK_EVENT_PROPAGATE;
}

void GtkWebView::startWebProcess() {
    // WebKit starts the process for a script as it does for a load, and a script in the empty document
    // that the view holds until its first load is not a navigation.
    webkit_web_view_evaluate_javascript(view_.get(), "void 0", -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

void GtkWebView::loadRequest(const std::string& url) {
    webkit_web_view_load_uri(view_.get(), url.c_str());
}

void GtkWebView::stopLoading() {
    webkit_web_view_stop_loading(view_.get());
}

void GtkWebView::goBack() {
    if (webkit_web_view_can_go_back(view_.get())) {
        webkit_web_view_go_back(view_.get());
    }
}

void GtkWebView::goForward() {
    if (webkit_web_view_can_go_forward(view_.get())) {
        webkit_web_view_go_forward(view_.get());
    }
}

void GtkWebView::reload() {
    webkit_web_view_reload(view_.get());
}

bool GtkWebView::returnToShownPage() {
    if (!lastLoadCommitted_) {
        return false;  // the load ended before it replaced the page, which runs on
    }
    // WebKit's own reload would load the URL of the load that failed.
    if (webkit_web_view_can_go_back(view_.get())) {
        webkit_web_view_go_back(view_.get());
        return true;
    }
    if (!shownBefore_.empty()) {
        webkit_web_view_load_uri(view_.get(), shownBefore_.c_str());
        return true;
    }
    return false;
}

double GtkWebView::zoomLevel() const {
    return webkit_web_view_get_zoom_level(view_.get());
}

void GtkWebView::setZoomLevel(double level) {
    webkit_web_view_set_zoom_level(view_.get(), level);
}

void GtkWebView::evaluateJavaScript(const std::string& script, ScriptCompletion completion) {
    if (channel_ && channel_->send(script, completion)) {
        return;
    }
    evaluateInWebKit(script, std::move(completion));
}

void GtkWebView::evaluateInWebKit(const std::string& script, ScriptCompletion completion) {
    webkit_web_view_evaluate_javascript(view_.get(), script.c_str(), -1, nullptr, nullptr, pending_.get(),
                                        &GtkWebView::onScriptEvaluated,
                                        holdForCallback(ScriptCall{std::move(completion)}));
}

void GtkWebView::onScriptEvaluated(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<ScriptCall> call = takeFromCallback<ScriptCall>(data);
    g_autoptr(GError) error = nullptr;
    const auto value = GObjectPtr<JSCValue>::adopt(
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error));
    if (error) {
        // A script error (for example "$" not defined on this page) is no result; a cancelled evaluation
        // belongs to a view that is gone.
        if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) && call->completion) {
            call->completion(std::nullopt);
        }
        return;
    }
    std::optional<std::string> text;
    // undefined, null and false would come back as those words: only strings and numbers are results.
    if (value && (jsc_value_is_string(value.get()) || jsc_value_is_number(value.get()))) {
        g_autofree char* string = jsc_value_to_string(value.get());
        if (string && *string) {
            text = string;
        }
    }
    if (call->completion) {
        call->completion(text);
    }
}

void GtkWebView::offerScriptChannel() {
    if (channel_) {
        channel_->close();
    }
    ++channelNumber_;
    channel_ =
        std::make_unique<PageScriptChannel>([this](const std::string& script, ScriptCompletion completion) {
            evaluateInWebKit(script, std::move(completion));
        });
    int ends[2];
    if (!channel_->takeExtensionEnds(ends[0], ends[1])) {
        channel_.reset();
        return;
    }
    // The list owns the descriptors from here on.
    GUnixFDList* descriptors = g_unix_fd_list_new_from_array(ends, 2);
    WebKitUserMessage* message =
        webkit_user_message_new_with_fd_list(pagescript::kChannelMessage, nullptr, descriptors);
    g_object_unref(descriptors);
    webkit_web_view_send_message_to_page(view_.get(), message, pending_.get(),
                                         &GtkWebView::onScriptChannelTaken,
                                         holdForCallback(ChannelOffer{this, channelNumber_}));
}

void GtkWebView::onScriptChannelTaken(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<ChannelOffer> offer = takeFromCallback<ChannelOffer>(data);
    g_autoptr(GError) error = nullptr;
    const auto reply = GObjectPtr<WebKitUserMessage>::adopt(
        webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, &error));
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return;  // the view is gone
    }
    GtkWebView* self = offer->view;
    if (!self->channel_ || self->channelNumber_ != offer->channel) {
        return;  // a later load offered another one
    }
    if (error) {
        // No extension took it (none loaded, or the page's process went): WebKit evaluates the scripts.
        self->channel_.reset();
        return;
    }
    self->channel_->confirm();
}

void GtkWebView::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    if (event == WEBKIT_LOAD_STARTED) {
        self->lastLoadCommitted_ = false;
        self->blankedLoad_ = false;
        const char* uri = webkit_web_view_get_uri(self->view_.get());
        self->startedUri_ = uri ? uri : "";
    } else if (event == WEBKIT_LOAD_COMMITTED) {
        const char* uri = webkit_web_view_get_uri(self->view_.get());
        // WebKit puts an empty page in place of a URL it will not load at all (a port it blocks), and
        // reports that as a load that went well.
        const char* startedScheme = g_uri_peek_scheme(self->startedUri_.c_str());
        self->blankedLoad_ = g_strcmp0(uri, "about:blank") == 0 && (g_strcmp0(startedScheme, "http") == 0 ||
                                                                    g_strcmp0(startedScheme, "https") == 0);
        self->shownBefore_ = std::move(self->shownUri_);
        self->shownUri_ = uri ? uri : "";
        self->lastLoadCommitted_ = true;
    }
    if (event == WEBKIT_LOAD_COMMITTED) {
        // A new document, perhaps in another web process: scripts go to its page from now on. Until its
        // extension has taken the new channel, WebKit evaluates them.
        self->offerScriptChannel();
    }
    if (!self->events_) {
        return;
    }
    if (event == WEBKIT_LOAD_STARTED) {
        self->refusedRedirect_.clear();
        self->events_->webViewLoadStarted();
    } else if (event == WEBKIT_LOAD_FINISHED) {
        if (self->blankedLoad_) {
            self->blankedLoad_ = false;
            self->events_->webViewLoadFailed(
                WebViewError{"WebKit does not load " + loggableUrl(self->startedUri_),
                             WebViewError::Kind::refused, self->startedUri_});
        }
        self->events_->webViewLoadFinished();
    }
}

gboolean GtkWebView::onLoadFailed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error,
                                  gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    WebViewError failure{describe(uri, error)};
    failure.url = uri ? uri : "";
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
        failure.kind = WebViewError::Kind::cancelled;
    } else if (error && error->domain == WEBKIT_POLICY_ERROR) {
        // WebKit's own refusals (a redirect to data:, javascript:, about: or blob:, a port it blocks, a
        // response it will not show): the shop is not out of reach.
        failure.kind = WebViewError::Kind::refused;
    }
    if (!self->refusedRedirect_.empty()) {
        // WebKit reports the redirect the app refused as an interrupted or cancelled load.
        failure = WebViewError{"the redirect to " + self->refusedRedirect_ + " was refused",
                               WebViewError::Kind::refused};
        self->refusedRedirect_.clear();
    }
    if (self->events_) {
        self->events_->webViewLoadFailed(failure);
    }
    return TRUE;
}

void GtkWebView::onIsLoading(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    if (!self->events_ || webkit_web_view_is_loading(self->view_.get())) {
        return;
    }
    if (!self->refusedRedirect_.empty()) {
        // WebKit drops a load whose redirect was refused without reporting its end.
        const std::string refused = std::move(self->refusedRedirect_);
        self->refusedRedirect_.clear();
        self->events_->webViewLoadFailed(
            WebViewError{"the redirect to " + refused + " was refused", WebViewError::Kind::refused});
        return;
    }
    self->events_->webViewStoppedLoading();
}

gboolean GtkWebView::onUserMessage(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    if (g_strcmp0(webkit_user_message_get_name(message), pagescript::kGestureMessage) != 0) {
        return FALSE;
    }
    GVariant* sameOrigin = webkit_user_message_get_parameters(message);
    ++self->gesture_;
    self->gestureFromAnotherOrigin_ =
        !(sameOrigin && g_variant_is_of_type(sameOrigin, G_VARIANT_TYPE_BOOLEAN) &&
          g_variant_get_boolean(sameOrigin));
    return TRUE;
}

NavigationRequest GtkWebView::requestOf(WebKitNavigationAction* action, bool newWindow) const {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    NavigationRequest asked;
    asked.url = uri ? uri : "";
    asked.newWindow = newWindow;
    asked.redirect = webkit_navigation_action_is_redirect(action);
    asked.userGesture = webkit_navigation_action_is_user_gesture(action);
    if (asked.userGesture) {
        // The press the web process extension reported last is the one behind this request.
        asked.gesture = gesture_;
        asked.fromAnotherOrigin = gesture_ == 0 || gestureFromAnotherOrigin_;
    }
    const char* method = request ? webkit_uri_request_get_http_method(request) : nullptr;
    asked.withBody =
        method && g_ascii_strcasecmp(method, "GET") != 0 && g_ascii_strcasecmp(method, "HEAD") != 0;
    if (newWindow) {
        // WebKit gives a new window's request the referrer of the document that asked for it: the origin of
        // a frame of another origin is there even when no press of the user led to it. A link marked
        // rel=noreferrer (or a page whose policy sends none) leaves it out: then the press behind the
        // request decides, and without a press it counts as another origin's.
        SoupMessageHeaders* headers = request ? webkit_uri_request_get_http_headers(request) : nullptr;
        const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
        const char* page = webkit_web_view_get_uri(view_.get());
        if (!page || (referrer ? !sameOrigin(referrer, page) : !asked.userGesture)) {
            asked.fromAnotherOrigin = true;
        }
    }
    return asked;
}

void GtkWebView::onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                        gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    // The page's script channel went with the process; the next committed load offers a new one.
    if (self->channel_) {
        self->channel_->close();
        self->channel_.reset();
    }
    self->refusedRedirect_.clear();
    if (self->events_) {
        const char* uri = webkit_web_view_get_uri(view);
        self->events_->webViewWebProcessEnded(uri ? uri : "");
    }
}

namespace {

ContextMenuRules::Entry entryOf(WebKitContextMenuAction action) {
    using Entry = ContextMenuRules::Entry;
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
            return Entry::openLink;
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
            return Entry::copyLinkAddress;
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
            return Entry::copy;
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
            return Entry::cut;
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
            return Entry::paste;
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
            return Entry::selectAll;
        case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
        case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
        case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
            return Entry::spelling;
        default:
            return Entry::other;
    }
}

void openInBrowser(GSimpleAction*, GVariant* url, gpointer) {
    g_app_info_launch_default_for_uri_async(g_variant_get_string(url, nullptr), nullptr, nullptr, nullptr,
                                            nullptr);
}

}  // namespace

gboolean GtkWebView::onContextMenu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult* hit,
                                   gpointer) {
    // The engine's separators go too: what is left is a short list of its own.
    for (GList* item = webkit_context_menu_get_items(menu); item != nullptr;) {
        auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
        item = item->next;
        if (webkit_context_menu_item_is_separator(entry) ||
            !ContextMenuRules::keeps(entryOf(webkit_context_menu_item_get_stock_action(entry)))) {
            webkit_context_menu_remove(menu, entry);
        }
    }
    const char* link =
        webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
    if (link && ContextMenuRules::opensInBrowser(link)) {
        g_autoptr(GSimpleAction) action = g_simple_action_new("zelk-open-in-browser", G_VARIANT_TYPE_STRING);
        g_signal_connect(action, "activate", G_CALLBACK(&openInBrowser), nullptr);
        webkit_context_menu_insert(
            menu,
            webkit_context_menu_item_new_from_gaction(G_ACTION(action), _("Open Link in Browser"),
                                                      g_variant_new_string(link)),
            1);
    }
    return webkit_context_menu_get_n_items(menu) == 0;  // an empty menu is not shown
}

void GtkWebView::onDownloadStarted(WebKitNetworkSession*, WebKitDownload* download, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    if (webkit_download_get_web_view(download) != self->view_.get()) {
        return;
    }
    webkit_download_cancel(download);
    if (self->events_) {
        self->events_->webViewRefusedDownload();
    }
}

gboolean GtkWebView::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // A page that WebKit cannot show would become a download, which the app does not make: the load
        // ends as refused instead.
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_mime_type_supported(response) &&
            webkit_response_policy_decision_is_main_frame_main_resource(response)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        return FALSE;
    }
    if (!self->events_) {
        return FALSE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const NavigationRequest asked =
        self->requestOf(action, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION);
    const NavigationDecision decided = self->events_->webViewDecideNavigation(asked);
    if (decided == NavigationDecision::load && !asked.newWindow) {
        return FALSE;  // WebKit goes on as it would
    }
    webkit_policy_decision_ignore(decision);
    self->carryOut(asked, decided);
    return TRUE;
}

// window.open() asks for a web view of its own without a new-window decision first. The app has one view:
// the request is decided as a new-window request, and the page gets no window (null).
GtkWidget* GtkWebView::onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    if (self->events_ && action) {
        const NavigationRequest asked = self->requestOf(action, true);
        self->carryOut(asked, self->events_->webViewDecideNavigation(asked));
    }
    return nullptr;
}

void GtkWebView::carryOut(const NavigationRequest& asked, NavigationDecision decided) {
    if (decided == NavigationDecision::load) {
        navigateFromThePage(asked.url);
    } else if (decided == NavigationDecision::openOnDesktop) {
        openOnDesktop(asked.url);
    } else if (asked.redirect) {
        refusedRedirect_ = asked.url;
    }
}

void GtkWebView::navigateFromThePage(const std::string& url) {
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "url", "s", url.c_str());
    webkit_web_view_call_async_javascript_function(view_.get(), kNavigationScript, -1,
                                                   g_variant_dict_end(&arguments), kNavigationWorld, nullptr,
                                                   pending_.get(), nullptr, nullptr);
}

void GtkWebView::openOnDesktop(const std::string& url) {
    // Only the address part goes to the desktop: no attachment or header a page slipped into the URL.
    const std::optional<std::string> handed = DesktopUrl::reduce(url);
    if (!handed) {
        return;
    }
    g_autoptr(GdkAppLaunchContext) context =
        gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(view_.get())));
    g_app_info_launch_default_for_uri_async(handed->c_str(), G_APP_LAUNCH_CONTEXT(context), pending_.get(),
                                            &GtkWebView::onDesktopLaunched,
                                            holdForCallback(DesktopLaunch{this, *handed}));
}

void GtkWebView::onDesktopLaunched(GObject*, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<DesktopLaunch> launch = takeFromCallback<DesktopLaunch>(data);
    g_autoptr(GError) error = nullptr;
    if (g_app_info_launch_default_for_uri_finish(result, &error)) {
        return;
    }
    // A cancelled launch belongs to a view that is gone.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return;
    }
    if (launch->view->events_) {
        launch->view->events_->webViewCouldNotOpenOnDesktop(launch->url);
    }
}

}  // namespace zelk
