// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/GtkMapView.h"

#include "platform/Translation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "platform/gtk/ObservedTileSource.h"

namespace zelk {

namespace {

// Draws annotations on a libshumate map as single pins or counted clusters. Changes to the
// annotations, the selection or the viewport mostly just ask for a refresh, which runs once on the
// next frame: it lets the clustering decide what stands alone, hides what has left, shows what has
// come and reuses cluster markers. Selection runs through the pin layer, whose signals open and
// close callouts and keep selected_ in step. The user's position and the tile notice stand outside
// that cycle, and a region set before the map has a size waits for one.
constexpr const char* kStandardPinIdentifier = "standardPin";
constexpr const char* kDefaultTileUrl = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
constexpr const char* kDefaultTileLicense =
    "Map Data ODBL OpenStreetMap Contributors, Map Imagery CC-BY-SA 2.0 OpenStreetMap";
constexpr const char* kDefaultTileLicenseUri = "https://www.openstreetmap.org/copyright";
// The projection has no pixels beyond these latitudes.
constexpr double kLargestLatitude = 85.0511;
constexpr int kUserDotSize = 18;
// A fitted region leaves this much room around it, so that the pins on its edges stand fully in view
// (a pin rises 40 pixels above its coordinate).
constexpr double kFitMarginX = 24;
// With 48 pixels kept free at the top, a pin of 40 pixels on the region's northern edge still has
// 8 to spare.
constexpr double kFitMarginY = 48;
// Beyond the visible area by this much, so that pins and clusters half in view are drawn too.
constexpr double kViewMarginPixels = 48;

// NaN fails every comparison.
bool isOnEarth(Coordinate where) {
    // The limits themselves count as on Earth, so a pole passes here and is moved to the
    // projection's edge by clampLatitude later.
    return where.latitude >= -90.0 && where.latitude <= 90.0 && where.longitude >= -180.0 &&
           where.longitude <= 180.0;
}

double clampLatitude(double latitude) {
    return std::clamp(latitude, -kLargestLatitude, kLargestLatitude);
}

// Web Mercator, x and y from 0 to 1.
double normalisedX(double longitude) {
    // Longitude -180 gives 0, 0 gives 0.5 and 90 gives 0.75. Multiplied by the world's width in
    // pixels, this is a pixel position at any zoom.
    return (longitude + 180.0) / 360.0;
}
// y grows southwards: latitude 85.0511 gives about 0, the equator 0.5 and -85.0511 about 1.
// Without the clamp a pole would have a sine of 1, for which atanh is infinite.
double normalisedY(double latitude) {
    const double phi = clampLatitude(latitude) * std::numbers::pi / 180.0;
    return 0.5 - std::atanh(std::sin(phi)) / (2.0 * std::numbers::pi);
}
double longitudeOf(double x) {
    return x * 360.0 - 180.0;
}
// The inverse of normalisedY, used to place a cluster's marker: y of 0.5 makes the sinh zero and
// gives the equator, and y of 0 gives about 85.0511.
double latitudeOf(double y) {
    return std::atan(std::sinh(std::numbers::pi * (1.0 - 2.0 * y))) * 180.0 / std::numbers::pi;
}

}  // namespace

// The viewport is borrowed from the map, which is retained here and so keeps it alive. The three
// layers share that viewport, so their markers move together with the tiles. Only the pin layer
// allows a selection, and a single one: picking a second pin lets the first go.
GtkMapView::GtkMapView(ShumateSimpleMap* map, std::unique_ptr<GeoCluePositionSource> positionSource,
                       const TileSource& tiles)
    : map_(GObjectPtr<ShumateSimpleMap>::retain(map)),
      viewport_(shumate_simple_map_get_viewport(map)),
      userLayer_(
          GObjectPtr<ShumateMarkerLayer>::sink(shumate_marker_layer_new_full(viewport_, GTK_SELECTION_NONE))),
      clusterLayer_(
          GObjectPtr<ShumateMarkerLayer>::sink(shumate_marker_layer_new_full(viewport_, GTK_SELECTION_NONE))),
      pinLayer_(GObjectPtr<ShumateMarkerLayer>::sink(
          shumate_marker_layer_new_full(viewport_, GTK_SELECTION_SINGLE))),
      userMarker_(GObjectPtr<ShumateMarker>::sink(shumate_marker_new())),
      positionSource_(std::move(positionSource)) {
    // Through a source that tells whether tiles arrive, so that the map can say when the background map
    // is unavailable; the library's downloader beneath it keeps the tiles in its cache on disk.
    const bool custom = !tiles.urlTemplate.empty();
    tileData_ = GObjectPtr<ShumateDataSource>::adopt(
        ObservedTileSource::create(custom ? tiles.urlTemplate.c_str() : kDefaultTileUrl));
    // The observer is given a bare pointer to this view, which is why the destructor takes it back
    // before anything else could report a tile.
    ObservedTileSource::setObserver(tileData_.get(), &GtkMapView::onTileOutcome, this);
    // A custom template brings its own attribution and has no licence link; without one the
    // OpenStreetMap texts go with the OpenStreetMap tiles. Zoom runs from 0 to 19 with tiles of
    // 256 pixels, and refresh and zoomLevelToFit read those figures back from the source.
    source_ = GObjectPtr<ShumateMapSource>::adopt(SHUMATE_MAP_SOURCE(shumate_raster_renderer_new_full(
        custom ? "zelk-tiles" : SHUMATE_MAP_SOURCE_OSM_MAPNIK, "Map",
        custom ? tiles.attribution.c_str() : kDefaultTileLicense, custom ? nullptr : kDefaultTileLicenseUri,
        0, 19, 256, SHUMATE_MAP_PROJECTION_MERCATOR, tileData_.get())));
    if (source_) {
        shumate_simple_map_set_map_source(map, source_.get());
    }

    // The position below the pins, so that a store next to the user can still be picked; clusters below
    // the pins, so that a selected pin stays on top.
    shumate_simple_map_add_overlay_layer(map, SHUMATE_LAYER(userLayer_.get()));
    shumate_simple_map_add_overlay_layer(map, SHUMATE_LAYER(clusterLayer_.get()));
    shumate_simple_map_add_overlay_layer(map, SHUMATE_LAYER(pinLayer_.get()));
    g_signal_connect(pinLayer_.get(), "marker-selected", G_CALLBACK(&GtkMapView::onMarkerSelected), this);
    g_signal_connect(pinLayer_.get(), "marker-unselected", G_CALLBACK(&GtkMapView::onMarkerUnselected), this);
    // One drag changes latitude and longitude, and a zoom may change all three; scheduleRefresh
    // folds the notifications into one refresh a frame.
    for (const char* property : {"notify::zoom-level", "notify::latitude", "notify::longitude"}) {
        g_signal_connect(viewport_, property, G_CALLBACK(&GtkMapView::onViewportChanged), this);
    }

    // The callout does not hold the pointer: a click elsewhere on the screen (the bar) acts at once, and a
    // click on the map beside the pins closes the callout.
    GtkGesture* release = gtk_gesture_click_new();
    g_signal_connect(release, "released", G_CALLBACK(&GtkMapView::onMapReleased), this);
    gtk_widget_add_controller(GTK_WIDGET(map), GTK_EVENT_CONTROLLER(release));
    GtkEventController* keys = gtk_shortcut_controller_new();
    // The managed scope hands the shortcut to the window around the map, so Escape works wherever
    // the focus is in that window, not only on the map.
    gtk_shortcut_controller_set_scope(GTK_SHORTCUT_CONTROLLER(keys), GTK_SHORTCUT_SCOPE_MANAGED);
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(keys),
        gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, static_cast<GdkModifierType>(0)),
                         gtk_callback_action_new(
                             [](GtkWidget*, GVariant*, gpointer data) -> gboolean {
                                 // False when nothing was selected, so that Escape goes on to
                                 // whatever else in the window listens for it.
                                 return static_cast<GtkMapView*>(data)->closeCallout();
                             },
                             this, nullptr)));
    gtk_widget_add_controller(GTK_WIDGET(map), keys);

    // An image, which may carry a name (newer GTK drops names from generic nodes such as the marker).
    GtkWidget* dot =
        GTK_WIDGET(g_object_new(GTK_TYPE_BOX, "accessible-role", GTK_ACCESSIBLE_ROLE_IMG, nullptr));
    gtk_widget_set_size_request(dot, kUserDotSize, kUserDotSize);
    gtk_widget_add_css_class(dot, "user-location");
    shumate_marker_set_child(userMarker_.get(), dot);
    shumate_marker_set_selectable(userMarker_.get(), FALSE);
    // Neither selectable nor a target: a click on the dot passes through to what lies beneath it.
    gtk_widget_set_can_target(GTK_WIDGET(userMarker_.get()), FALSE);
    gtk_accessible_update_property(GTK_ACCESSIBLE(dot), GTK_ACCESSIBLE_PROPERTY_LABEL, _("Your position"),
                                   -1);

    // The library builds these buttons itself, so they are found by walking down its widgets.
    nameZoomButtons(GTK_WIDGET(map));
    // On a narrow screen the scale and the tiles' attribution (which has to stay) would overlap.
    gtk_widget_set_visible(GTK_WIDGET(shumate_simple_map_get_scale(map)), FALSE);
}

GtkMapView::~GtkMapView() {
    // The steps below close callouts and take markers away; with no delegate left, none of that
    // can call out of a view that is being torn down.
    delegate_ = nullptr;
    if (clusterList_ != nullptr) {
        g_signal_handlers_disconnect_by_data(clusterList_, this);
        clusterList_ = nullptr;
    }
    // Lists opened from clusters (a closed one waits for an idle moment to go) leave with their buttons.
    for (Cluster& cluster : clusters_) {
        GtkWidget* button = shumate_marker_get_child(cluster.marker.get());
        for (GtkWidget* child = gtk_widget_get_first_child(button); child != nullptr;) {
            // Taken before the unparenting, which cuts the child's link to its next sibling.
            GtkWidget* next = gtk_widget_get_next_sibling(child);
            if (GTK_IS_POPOVER(child)) {
                g_signal_handlers_disconnect_by_data(child, this);
                // A popover hung on a button with gtk_widget_set_parent is not removed by the
                // button itself and has to be unparented before the button goes. The idle callback
                // of a closed list holds its own reference and finds no parent any more, so it
                // does not unparent twice.
                gtk_widget_unparent(child);
            }
            child = next;
        }
    }
    // Tiles still on their way report to nobody.
    ObservedTileSource::setObserver(tileData_.get(), nullptr, nullptr);
    positionSource_->stop();
    for (guint* tick : {&sizeTick_, &refreshTick_}) {
        if (*tick != 0) {
            gtk_widget_remove_tick_callback(GTK_WIDGET(shumateMap()), *tick);
        }
    }
    // Disconnected before the layers are emptied: removing a selected marker could otherwise reach
    // onMarkerUnselected while shown_ is being taken down.
    g_signal_handlers_disconnect_by_data(pinLayer_.get(), this);
    g_signal_handlers_disconnect_by_data(viewport_, this);
    g_signal_handlers_disconnect_by_data(widget(), this);
    for (auto& [annotation, shown] : shown_) {
        if (auto* pin = dynamic_cast<GtkPinAnnotationView*>(shown.view.get())) {
            // The handler goes first, because closing the callout would otherwise run it and
            // unselect the marker through the layer.
            pin->setCalloutClosedHandler(nullptr);
            pin->closeCallout();
        }
    }
    // The markers leave their layers before shown_ and reusable_ let go of the views they belong
    // to.
    shumate_marker_layer_remove_all(pinLayer_.get());
    shumate_marker_layer_remove_all(clusterLayer_.get());
    shumate_marker_layer_remove_all(userLayer_.get());
    shown_.clear();
    reusable_.clear();
}

ShumateMap* GtkMapView::shumateMap() const {
    return shumate_simple_map_get_map(map_.get());
}

// Goes down the widget tree and names a button by its icon, which is set either on the button or
// on an image inside it: "zoom-in-symbolic" becomes "Zoom in". A button with another icon or none
// is left as it is, and the search does not go inside buttons.
void GtkMapView::nameZoomButtons(GtkWidget* widget) {
    if (GTK_IS_BUTTON(widget)) {
        const char* icon = gtk_button_get_icon_name(GTK_BUTTON(widget));
        GtkWidget* child = gtk_button_get_child(GTK_BUTTON(widget));
        if (icon == nullptr && child != nullptr && GTK_IS_IMAGE(child)) {
            icon = gtk_image_get_icon_name(GTK_IMAGE(child));
        }
        const char* name = nullptr;
        if (icon != nullptr && g_str_has_prefix(icon, "zoom-in")) {
            name = _("Zoom in");
        } else if (icon != nullptr && g_str_has_prefix(icon, "zoom-out")) {
            name = _("Zoom out");
        }
        if (name != nullptr) {
            gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, name, -1);
            gtk_widget_set_tooltip_text(widget, name);
        }
        return;
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        nameZoomButtons(child);
    }
}

std::vector<std::shared_ptr<MapAnnotation>> GtkMapView::annotations() const {
    std::vector<std::shared_ptr<MapAnnotation>> all;
    all.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        all.push_back(entry.annotation);
    }
    return all;
}

// Takes in annotations that are not null, lie on the Earth and are not here yet; the others are
// passed over without notice. present_ holds the bare pointers, so the same object added twice
// makes one entry, while two objects at one place make two.
void GtkMapView::addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) {
    entries_.reserve(entries_.size() + annotations.size());
    for (const std::shared_ptr<MapAnnotation>& annotation : annotations) {
        // A place off the Earth has no point on the map (and would upset the clusters' index).
        if (!annotation || !isOnEarth(annotation->coordinate()) ||
            !present_.insert(annotation.get()).second) {
            continue;
        }
        const Coordinate where = annotation->coordinate();
        // The projected position is worked out once, here, and drawing uses it from then on. An
        // annotation whose coordinate changes has to be removed and added again to move.
        entries_.push_back(Entry{annotation, normalisedX(where.longitude), normalisedY(where.latitude)});
    }
    pointsDirty_ = true;
    reportMarkers_ = !entries_.empty();
    scheduleRefresh();
}

// Only annotations that were present count as gone, so null ones, strangers and repeats do
// nothing, and a call without a real removal does not redraw.
void GtkMapView::removeAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) {
    std::unordered_set<const MapAnnotation*> gone;
    for (const auto& annotation : annotations) {
        if (annotation && present_.erase(annotation.get()) > 0) {
            gone.insert(annotation.get());
        }
    }
    if (gone.empty()) {
        return;
    }
    if (selected_ && gone.contains(selected_.get())) {
        // Has to be done here: hide takes the annotation out of shown_ before it unselects the
        // marker, so onMarkerUnselected finds no match and leaves selected_ alone.
        selected_.reset();
    }
    for (const MapAnnotation* annotation : gone) {
        hide(annotation);
    }
    std::erase_if(entries_, [&](const Entry& entry) { return gone.contains(entry.annotation.get()); });
    // Indices into entries_ have shifted, and the clustering answers with such indices, so its
    // points have to be set again before it is asked.
    pointsDirty_ = true;
    scheduleRefresh();
}

std::vector<std::shared_ptr<MapAnnotation>> GtkMapView::selectedAnnotations() const {
    if (!selected_) {
        return {};
    }
    return {selected_};
}

// In view means having a pin of its own after the last refresh. Members of clusters are left out,
// while pins in the margin round the map count, and so does the selected one wherever it is. The
// order is that in which they were added.
std::vector<std::shared_ptr<MapAnnotation>> GtkMapView::annotationsInView() const {
    std::vector<std::shared_ptr<MapAnnotation>> inView;
    for (const Entry& entry : entries_) {
        if (shown_.contains(entry.annotation.get())) {
            inView.push_back(entry.annotation);
        }
    }
    return inView;
}

std::vector<int> GtkMapView::clusterCounts() const {
    std::vector<int> counts;
    // clusters_ is a pool that does not shrink; only its first clustersShown_ elements are on the
    // map, the rest are spare.
    for (std::size_t i = 0; i < clustersShown_; ++i) {
        counts.push_back(clusters_[i].count);
    }
    return counts;
}

// The one place where a callout is opened, whether the pin was clicked, activated or chosen from a
// cluster's list: each way selects the marker, and the layer's signal leads here.
void GtkMapView::onMarkerSelected(ShumateMarkerLayer*, ShumateMarker* marker, gpointer data) {
    auto* self = static_cast<GtkMapView*>(data);
    for (auto& [annotation, shown] : self->shown_) {
        if (shown.marker != marker) {
            continue;
        }
        self->selected_ = shown.view->annotation();
        if (auto* pin = dynamic_cast<GtkPinAnnotationView*>(shown.view.get())) {
            pin->openCallout();
        }
        return;
    }
}

void GtkMapView::onMarkerUnselected(ShumateMarkerLayer*, ShumateMarker* marker, gpointer data) {
    auto* self = static_cast<GtkMapView*>(data);
    for (auto& [annotation, shown] : self->shown_) {
        if (shown.marker != marker) {
            continue;
        }
        // Compared first, because selected_ may already name the next annotation:
        // selectAndOpenCallout sets it before it selects the new marker, and the old pin's
        // unselection arrives in between.
        if (self->selected_ && self->selected_.get() == annotation) {
            self->selected_.reset();
        }
        if (auto* pin = dynamic_cast<GtkPinAnnotationView*>(shown.view.get())) {
            pin->closeCallout();
        }
        // It may have stayed only because it was selected.
        self->scheduleRefresh();
        return;
    }
}

// Closes by unselecting the marker, which brings onMarkerUnselected to shut the callout itself.
// True tells the Escape shortcut that the key was used.
bool GtkMapView::closeCallout() {
    if (!selected_) {
        return false;
    }
    auto found = shown_.find(selected_.get());
    if (found != shown_.end() && shumate_marker_is_selected(found->second.marker)) {
        shumate_marker_layer_unselect_marker(pinLayer_.get(), found->second.marker);
    }
    // The signal handler has usually done this already; it still matters when the selected
    // annotation has no marker, or one that the layer does not hold as selected.
    selected_.reset();
    scheduleRefresh();
    return true;
}

void GtkMapView::onMapReleased(GtkGestureClick*, int, double x, double y, gpointer data) {
    auto* self = static_cast<GtkMapView*>(data);
    if (!self->selected_) {
        return;
    }
    GtkWidget* picked = gtk_widget_pick(self->widget(), x, y, GTK_PICK_DEFAULT);
    // Climbs from the widget under the pointer to the map. Cluster markers stop it too, so picking
    // a cluster does not close the callout from here.
    for (GtkWidget* at = picked; at != nullptr && at != self->widget(); at = gtk_widget_get_parent(at)) {
        // A pin (which selects itself) or the callout: not a click beside the pins.
        if (SHUMATE_IS_MARKER(at) || GTK_IS_POPOVER(at)) {
            return;
        }
    }
    self->closeCallout();
}

// ---- What is drawn

void GtkMapView::onViewportChanged(GObject*, GParamSpec*, gpointer data) {
    static_cast<GtkMapView*>(data)->scheduleRefresh();
}

// However many changes come between two frames, one tick callback is pending at most: refreshTick_
// is nonzero while it waits.
void GtkMapView::scheduleRefresh() {
    if (refreshTick_ == 0) {
        refreshTick_ = gtk_widget_add_tick_callback(widget(), &GtkMapView::onRefreshTick, this, nullptr);
    }
}

gboolean GtkMapView::onRefreshTick(GtkWidget*, GdkFrameClock*, gpointer data) {
    auto* self = static_cast<GtkMapView*>(data);
    // Cleared before refresh, which may ask for another tick when the map has no size yet. Cleared
    // afterwards, it would wipe out the new tick's number, and the next request would add a second
    // callback beside it.
    self->refreshTick_ = 0;
    self->refresh();
    return G_SOURCE_REMOVE;
}

// For a caller that needs the markers at once. The waiting tick is dropped, since this refresh
// does its work; on a map without a size, refresh only puts a new one in its place.
void GtkMapView::refreshNow() {
    if (refreshTick_ != 0) {
        gtk_widget_remove_tick_callback(widget(), refreshTick_);
        refreshTick_ = 0;
    }
    refresh();
}

MapClusters::Footprints GtkMapView::measuredFootprints() {
    // A cluster's width follows its count's digits: measured on a cluster marker of the style sheet's look.
    MapClusters::Footprints footprints;
    // One past the end makes clusterAt add a fresh marker to the pool. It is not in the layer, so
    // measuring it shows nothing, and setClusters can use it later.
    Cluster& probe = clusterAt(clusters_.size());
    GtkWidget* button = shumate_marker_get_child(probe.marker.get());
    // The index is the number of digits: for 3 the label reads "888", and its width stands for
    // counts from 100 to 999. A measured width of 0 leaves the default in place.
    for (std::size_t digits = 1; digits < footprints.clusterWidthByDigits.size(); ++digits) {
        gtk_label_set_text(GTK_LABEL(probe.label), std::string(digits, '8').c_str());
        int width = 0;
        gtk_widget_measure(button, GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &width, nullptr, nullptr);
        if (width > 0) {
            footprints.clusterWidthByDigits[digits] = width;
        }
    }
    int height = 0;
    gtk_widget_measure(button, GTK_ORIENTATION_VERTICAL, -1, nullptr, &height, nullptr, nullptr);
    if (height > 0) {
        footprints.clusterHeight = height;
    }
    gtk_label_set_text(GTK_LABEL(probe.label), "");
    return footprints;
}

// Brings the markers in line with the entries, the viewport and the selection. It works out in
// full what should be drawn and then changes only the difference, so a pin that stays in view
// keeps its marker, its callout and its place in the selection.
void GtkMapView::refresh() {
    GtkWidget* map = GTK_WIDGET(shumateMap());
    const double width = gtk_widget_get_width(map);
    const double height = gtk_widget_get_height(map);
    if (!source_ || width <= 0 || height <= 0) {
        // Not laid out yet: the first frame with a size draws.
        scheduleRefresh();
        return;
    }
    // The clustering gets its points in the order of entries_, so the index it returns for a
    // marker is also the index of the entry.
    if (pointsDirty_) {
        std::vector<MapClusters::Point> points;
        points.reserve(entries_.size());
        for (const Entry& entry : entries_) {
            points.push_back({entry.x, entry.y});
        }
        clustering_.setPoints(points);
        pointsDirty_ = false;
    }
    // Measured once and kept for the life of the view, since measuring sets texts and lays out a
    // button for each number of digits.
    if (!footprints_) {
        footprints_ = measuredFootprints();
    }
    const double zoom = shumate_viewport_get_zoom_level(viewport_);
    // The world's width in pixels: a tile of 256 pixels at zoom 2 gives 1024. Fractional zooms
    // work too, as exp2 takes them.
    const double world = shumate_map_source_get_tile_size(source_.get()) * std::exp2(zoom);
    const double centreX = normalisedX(shumate_location_get_longitude(SHUMATE_LOCATION(viewport_)));
    const double centreY = normalisedY(shumate_location_get_latitude(SHUMATE_LOCATION(viewport_)));
    // The visible rectangle in units of the world's width, with the margin on each side. With a
    // world of 1024 pixels, a map 416 wide and its centre at 0.5, each side reaches (208 + 48) /
    // 1024 = 0.25, so x runs from 0.25 to 0.75.
    const MapClusters::View view{centreX - (width / 2 + kViewMarginPixels) / world,
                                 centreY - (height / 2 + kViewMarginPixels) / world,
                                 centreX + (width / 2 + kViewMarginPixels) / world,
                                 centreY + (height / 2 + kViewMarginPixels) / world, world};
    // At the closest zoom too: stores that even it cannot set apart stay one cluster, which lists them.
    const bool clustering = true;

    // The selected annotation keeps its own marker (below) and is counted in no cluster.
    std::optional<std::uint32_t> selectedIndex;
    if (selected_) {
        const auto found = std::find_if(entries_.begin(), entries_.end(),
                                        [&](const Entry& entry) { return entry.annotation == selected_; });
        if (found != entries_.end()) {
            selectedIndex = static_cast<std::uint32_t>(found - entries_.begin());
        }
    }
    std::vector<std::uint32_t> alone;
    std::vector<Cluster> wantedClusters;
    // A count of 1 comes with the index of its entry and becomes a pin; a larger one becomes a
    // cluster at its own position. The clusters collected here carry only count and place:
    // setClusters copies those onto the pool's real widgets.
    for (const MapClusters::Marker& marker :
         clustering_.markersInView(view, clustering, *footprints_, selectedIndex)) {
        if (marker.count == 1) {
            alone.push_back(marker.index);
        } else {
            wantedClusters.push_back(
                Cluster{{}, nullptr, marker.count, latitudeOf(marker.y), longitudeOf(marker.x)});
        }
    }

    std::unordered_set<const MapAnnotation*> wanted;
    for (std::uint32_t i : alone) {
        wanted.insert(entries_[i].annotation.get());
    }
    // Also when it lies outside the view, so that panning away does not hide the pin and close its
    // callout.
    if (selected_) {
        wanted.insert(selected_.get());
    }
    // Collected first, because hide erases from shown_ and must not do so while the loop walks
    // through it.
    std::vector<const MapAnnotation*> leaving;
    for (const auto& [annotation, shown] : shown_) {
        if (!wanted.contains(annotation)) {
            leaving.push_back(annotation);
        }
    }
    // Hiding comes before showing: hide puts the views into reusable_, where the delegate can
    // fetch them again for the pins that showAlone adds next.
    for (const MapAnnotation* annotation : leaving) {
        hide(annotation);
    }
    for (std::uint32_t i : alone) {
        showAlone(i);
    }
    // Chosen from a cluster's list, it had no marker yet.
    if (selectedIndex) {
        showAlone(*selectedIndex);
    }
    setClusters(wantedClusters);
    // With ZELK_MAP_REPORT set, the first frame that draws markers after annotations were added says so
    // (on the monotonic clock), for the store locator's benchmark in the running app.
    if (reportMarkers_ && (!shown_.empty() || clustersShown_ > 0)) {
        reportMarkers_ = false;
        if (g_getenv("ZELK_MAP_REPORT") != nullptr) {
            std::printf("map: markers drawn at %" G_GINT64_FORMAT " us\n", g_get_monotonic_time());
            std::fflush(stdout);
        }
    }
    // The pin of an open callout may have moved towards an edge.
    if (auto found = selected_ ? shown_.find(selected_.get()) : shown_.end(); found != shown_.end()) {
        if (auto* pin = dynamic_cast<GtkPinAnnotationView*>(found->second.view.get());
            pin && pin->calloutIsOpen()) {
            pin->placeCallout();
        }
    }
    // Last of all, so that a delegate asking for annotationsInView or clusterCounts gets what has
    // just been drawn. It is told after each refresh, whether the region moved or only the
    // annotations changed.
    if (delegate_ != nullptr) {
        delegate_->mapViewRegionDidChange(*this);
    }
}

// Gives one entry a pin, unless it has one. The entry is a reference into entries_, so the
// delegate must not add or remove annotations while it makes the view.
void GtkMapView::showAlone(std::size_t index) {
    Entry& entry = entries_[index];
    if (shown_.contains(entry.annotation.get())) {
        return;
    }
    std::unique_ptr<AnnotationView> view =
        delegate_ != nullptr ? delegate_->mapViewViewForAnnotation(*this, entry.annotation) : nullptr;
    // Without a delegate, or when it returns nothing, a standard pin with a callout takes its
    // place.
    if (!view) {
        std::unique_ptr<PinAnnotationView> standard =
            makePinAnnotationView(entry.annotation, kStandardPinIdentifier);
        standard->setCanShowCallout(true);
        view = std::move(standard);
    }
    auto* pin = dynamic_cast<GtkPinAnnotationView*>(view.get());
    // Only the GTK pin brings a marker for the layer. Another kind of view is dropped here and
    // does not get into shown_, so the delegate is asked for it again at the next refresh.
    if (pin == nullptr) {
        return;
    }
    ShumateMarker* marker = pin->marker();
    // A callout can close by itself, and then its marker has to be unselected. The check ends the
    // circle: when the unselection came first, onMarkerUnselected closes the callout, this handler
    // runs, finds the marker unselected and does nothing.
    pin->setCalloutClosedHandler([this, marker] {
        if (shumate_marker_is_selected(marker)) {
            shumate_marker_layer_unselect_marker(pinLayer_.get(), marker);
        }
    });
    // Activating a pin selects it and leaves the opening of the callout to onMarkerSelected. A pin
    // that is already selected stays so.
    pin->setActivateHandler([this, marker] {
        if (!shumate_marker_is_selected(marker)) {
            shumate_marker_layer_select_marker(pinLayer_.get(), marker);
        }
    });
    // The style sheet's drop animation runs when a marker with this class is shown: the first time only,
    // not each time the pin comes back into view.
    if (pin->animatesDrop() && !entry.dropped) {
        gtk_widget_add_css_class(GTK_WIDGET(marker), "drops");
    } else {
        // The view may be a reused one that still has the class from an earlier annotation.
        gtk_widget_remove_css_class(GTK_WIDGET(marker), "drops");
    }
    entry.dropped = true;
    pin->setCalloutArea(GTK_WIDGET(shumateMap()), viewport_);
    shumate_marker_layer_add_marker(pinLayer_.get(), marker);
    // The marker pointer was taken before the view is moved in; it stays good as long as the view,
    // which shown_ now owns.
    shown_.emplace(entry.annotation.get(), Shown{std::move(view), marker});
}

// Takes a pin off the map and keeps its view for reuse. An annotation without a pin is ignored, so
// removeAnnotations can call this for members of clusters too.
void GtkMapView::hide(const MapAnnotation* annotation) {
    auto found = shown_.find(annotation);
    if (found == shown_.end()) {
        return;
    }
    Shown gone = std::move(found->second);
    // Out of shown_ before anything is closed or unselected: the signals below then find no entry,
    // and so neither touch selected_ nor ask for another refresh.
    shown_.erase(found);
    if (auto* pin = dynamic_cast<GtkPinAnnotationView*>(gone.view.get())) {
        // Both handlers hold the marker and this view for the annotation that is leaving;
        // showAlone sets new ones when the view is used again.
        pin->setCalloutClosedHandler(nullptr);
        pin->setActivateHandler(nullptr);
        pin->closeCallout();
    }
    if (shumate_marker_is_selected(gone.marker)) {
        shumate_marker_layer_unselect_marker(pinLayer_.get(), gone.marker);
    }
    shumate_marker_layer_remove_marker(pinLayer_.get(), gone.marker);
    // The key is copied out first, since the view it is read from is given away in the next call.
    const std::string identifier = gone.view->reuseIdentifier();
    reusable_.emplace(identifier, std::move(gone.view));
}

// Returns the pool's cluster at index, making as many as are needed to reach it. Making one may
// move the others in memory, so a reference from an earlier call must not be kept across this one.
GtkMapView::Cluster& GtkMapView::clusterAt(std::size_t index) {
    while (clusters_.size() <= index) {
        Cluster cluster;
        GtkWidget* button = gtk_button_new();
        cluster.label = gtk_label_new(nullptr);
        gtk_button_set_child(GTK_BUTTON(button), cluster.label);
        gtk_widget_add_css_class(button, "map-cluster");
        cluster.marker = GObjectPtr<ShumateMarker>::sink(shumate_marker_new());
        shumate_marker_set_child(cluster.marker.get(), button);
        shumate_marker_set_selectable(cluster.marker.get(), FALSE);
        // Picking a cluster zooms in on it until its stores stand apart, or lists them where they cannot.
        g_signal_connect_swapped(
            button, "clicked", G_CALLBACK(+[](gpointer data, GtkButton* clicked) {
                auto* self = static_cast<GtkMapView*>(data);
                // The button is looked up at the click rather than bound to an index or address:
                // the pool's elements move when it grows, and a cluster's place changes with each
                // refresh.
                for (std::size_t i = 0; i < self->clustersShown_; ++i) {
                    const Cluster& picked = self->clusters_[i];
                    if (shumate_marker_get_child(picked.marker.get()) == GTK_WIDGET(clicked)) {
                        self->clusterWasPicked(picked.latitude, picked.longitude, GTK_WIDGET(clicked));
                        return;
                    }
                }
            }),
            this);
        clusters_.push_back(std::move(cluster));
    }
    return clusters_[index];
}

// Finds a cluster's likely members again, as the clustering hands out only count and centre. The
// square reaches one cluster cell to each side at the present zoom, so an entry of a neighbouring
// cluster that lies within it is listed too.
std::vector<std::size_t> GtkMapView::entriesNear(double x, double y, double worldPixels) const {
    const double reach = MapClusters::kClusterCellPixels / worldPixels;
    std::vector<std::size_t> near;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (std::fabs(entries_[i].x - x) <= reach && std::fabs(entries_[i].y - y) <= reach) {
            near.push_back(i);
        }
    }
    return near;
}

// Decides between zooming in and listing. Positions are compared in the normalised projection,
// where a distance times the world's width gives pixels at any zoom.
void GtkMapView::clusterWasPicked(double latitude, double longitude, GtkWidget* button) {
    if (!source_) {
        return;
    }
    const double zoom = shumate_viewport_get_zoom_level(viewport_);
    const double maxZoom = shumate_viewport_get_max_zoom_level(viewport_);
    const double tileSize = shumate_map_source_get_tile_size(source_.get());
    const double x = normalisedX(longitude);
    const double y = normalisedY(latitude);
    const std::vector<std::size_t> members = entriesNear(x, y, tileSize * std::exp2(zoom));
    // Whether the closest zoom sets them apart: their spread there against a pin's width.
    double spread = 0;
    for (std::size_t i : members) {
        // The largest distance from the cluster's centre along either axis; entries at exactly one
        // place give 0.
        spread = std::max({spread, std::fabs(entries_[i].x - x), std::fabs(entries_[i].y - y)});
    }
    // With tiles of 256 pixels and a closest zoom of 19 the world is 134217728 pixels wide, so a
    // spread of 0.0000001 comes to about 13 pixels there.
    const double spreadAtClosest = spread * tileSize * std::exp2(maxZoom);
    // The list opens when no closer zoom is left, with 0.01 allowed for a fractional zoom that
    // stops just short, or when the members would still stand within half a pin's width. A single
    // entry found nearby is not worth a list, so the map moves to it instead.
    if (members.size() > 1 &&
        (zoom >= maxZoom - 0.01 || spreadAtClosest < MapClusters::Footprints{}.pinWidth / 2)) {
        openClusterList(members, button);
        return;
    }
    // Two levels at a time, up to the closest: from 12 to 14, but from 18 to 19 where 19 is the
    // limit. A cluster that holds together is then picked again.
    shumate_map_go_to_full(shumateMap(), latitude, longitude, std::min(zoom + 2, maxZoom));
}

// Builds a popover with one button for each member and hangs it on the cluster's button. Choosing
// a row closes the list and selects that annotation, which gives it a pin and opens its callout.
void GtkMapView::openClusterList(const std::vector<std::size_t>& members, GtkWidget* button) {
    if (clusterList_ != nullptr) {
        // Closing runs the "closed" handler below, which empties clusterList_ and leaves the old
        // popover to be removed at an idle moment.
        gtk_popover_popdown(GTK_POPOVER(clusterList_));
    }
    clusterListMembers_.clear();
    GtkWidget* list = gtk_list_box_new();
    gtk_list_box_set_selection_mode(GTK_LIST_BOX(list), GTK_SELECTION_NONE);
    gtk_widget_add_css_class(list, "cluster-list");
    gtk_accessible_update_property(GTK_ACCESSIBLE(list), GTK_ACCESSIBLE_PROPERTY_LABEL, _("Stores here"), -1);
    for (std::size_t i : members) {
        const std::shared_ptr<MapAnnotation>& annotation = entries_[i].annotation;
        std::string name(annotation->title().value_or(""));
        if (name.empty()) {
            const std::string address(annotation->subtitle().value_or(""));
            // An annotation without a title goes by the first line of its subtitle. Without a line
            // break find gives npos, and substr then takes the whole text.
            name = address.substr(0, address.find('\n'));
        }
        GtkWidget* row = gtk_button_new_with_label(name.c_str());
        gtk_widget_add_css_class(row, "flat");
        gtk_widget_set_halign(gtk_button_get_child(GTK_BUTTON(row)), GTK_ALIGN_START);
        // The row keeps its index into clusterListMembers_ as a pointer-sized number. Index 0 is
        // stored as a null pointer and read back as 0, which is right for the first row.
        g_object_set_data(G_OBJECT(row), "zelk-member", GSIZE_TO_POINTER(clusterListMembers_.size()));
        clusterListMembers_.push_back(annotation);
        g_signal_connect(row, "clicked", G_CALLBACK(+[](GtkButton* clicked, gpointer data) {
                             auto* self = static_cast<GtkMapView*>(data);
                             const auto index =
                                 GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(clicked), "zelk-member"));
                             // Rows of an older list can outlive it until the idle moment, while
                             // clusterListMembers_ already belongs to a newer and perhaps shorter
                             // one.
                             if (index >= self->clusterListMembers_.size()) {
                                 return;
                             }
                             const std::shared_ptr<MapAnnotation> chosen = self->clusterListMembers_[index];
                             if (self->clusterList_ != nullptr) {
                                 gtk_popover_popdown(GTK_POPOVER(self->clusterList_));
                             }
                             self->selectAndOpenCallout(chosen);
                         }),
                         this);
        gtk_list_box_append(GTK_LIST_BOX(list), row);
    }
    GtkWidget* scroller = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    // The popover is as tall as its rows until they reach 280 pixels; beyond that the list
    // scrolls.
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller), 280);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), list);
    GtkWidget* popover = gtk_popover_new();
    gtk_widget_add_css_class(popover, "callout");
    // As the callouts: without a compositor a popover's see-through shadow comes out black.
    if (!gdk_display_is_composited(gtk_widget_get_display(button))) {
        gtk_popover_set_has_arrow(GTK_POPOVER(popover), FALSE);
        gtk_widget_add_css_class(popover, "opaque");
    }
    // On the side of the cluster where the map has more room.
    graphene_point_t at = GRAPHENE_POINT_INIT(0, 0);
    graphene_point_t onMap;
    const bool placed = gtk_widget_compute_point(button, GTK_WIDGET(shumateMap()), &at, &onMap);
    // A cluster in the right half of the map opens its list to the left, any other to the right.
    // If the position cannot be worked out, the right is taken and onMap is not read.
    gtk_popover_set_position(GTK_POPOVER(popover),
                             placed && onMap.x > gtk_widget_get_width(GTK_WIDGET(shumateMap())) / 2
                                 ? GTK_POS_LEFT
                                 : GTK_POS_RIGHT);
    gtk_popover_set_child(GTK_POPOVER(popover), scroller);
    gtk_widget_set_parent(popover, button);
    clusterList_ = popover;
    // Gone once closed: the next pick builds the list afresh.
    g_signal_connect(popover, "closed", G_CALLBACK(+[](GtkPopover* closed, gpointer data) {
                         auto* self = static_cast<GtkMapView*>(data);
                         // Only the current list clears the pointer, so an older one that closes
                         // late leaves a newer one in place.
                         if (self->clusterList_ == GTK_WIDGET(closed)) {
                             self->clusterList_ = nullptr;
                         }
                         // The popover is still sending its signal here, so taking it off its
                         // parent waits for an idle moment. The extra reference keeps it alive
                         // until then, and the parent is checked because the destructor may have
                         // unparented it in the meantime.
                         g_idle_add_once(
                             [](gpointer widget) {
                                 if (gtk_widget_get_parent(GTK_WIDGET(widget)) != nullptr) {
                                     gtk_widget_unparent(GTK_WIDGET(widget));
                                 }
                                 g_object_unref(widget);
                             },
                             g_object_ref(closed));
                     }),
                     this);
    gtk_popover_popup(GTK_POPOVER(popover));
}

void GtkMapView::selectAndOpenCallout(const std::shared_ptr<MapAnnotation>& annotation) {
    // The list may have been open while its annotations were removed; one that has gone is
    // ignored.
    if (!annotation || !present_.contains(annotation.get())) {
        return;
    }
    // The selected annotation has a marker of its own, out of every cluster.
    selected_ = annotation;
    // At once, not on the next frame: the annotation was inside a cluster and gets the marker that
    // is selected below only through this refresh.
    refreshNow();
    auto found = shown_.find(annotation.get());
    // Selecting the marker opens the callout through onMarkerSelected. On a map without a size
    // there is no marker yet, and nothing is opened.
    if (found != shown_.end() && !shumate_marker_is_selected(found->second.marker)) {
        shumate_marker_layer_select_marker(pinLayer_.get(), found->second.marker);
    }
}

// Fits the pool to the clusters wanted, index by index. With 5 shown and 3 wanted, the first three
// get new counts and places and the last two leave the layer but stay in the pool; if 4 are wanted
// next, the fourth is added to the layer again.
void GtkMapView::setClusters(const std::vector<Cluster>& wanted) {
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        Cluster& cluster = clusterAt(i);
        // Label and accessible name follow the count alone, so a cluster that only moves costs no
        // new texts.
        if (cluster.count != wanted[i].count) {
            const std::string count = std::to_string(wanted[i].count);
            g_autofree char* name = g_strdup_printf(
                pluralForm("%d store", "%d stores", static_cast<unsigned long>(wanted[i].count)),
                wanted[i].count);
            gtk_label_set_text(GTK_LABEL(cluster.label), count.c_str());
            gtk_accessible_update_property(GTK_ACCESSIBLE(shumate_marker_get_child(cluster.marker.get())),
                                           GTK_ACCESSIBLE_PROPERTY_LABEL, name, -1);
        }
        cluster.count = wanted[i].count;
        cluster.latitude = wanted[i].latitude;
        cluster.longitude = wanted[i].longitude;
        shumate_location_set_location(SHUMATE_LOCATION(cluster.marker.get()), cluster.latitude,
                                      cluster.longitude);
        // Below clustersShown_ the marker is in the layer already and must not be added a second
        // time.
        if (i >= clustersShown_) {
            shumate_marker_layer_add_marker(clusterLayer_.get(), cluster.marker.get());
        }
    }
    for (std::size_t i = wanted.size(); i < clustersShown_; ++i) {
        shumate_marker_layer_remove_marker(clusterLayer_.get(), clusters_[i].marker.get());
    }
    clustersShown_ = wanted.size();
}

void GtkMapView::onTileOutcome(bool arrived, gpointer data) {
    auto* self = static_cast<GtkMapView*>(data);
    // Shown while tiles fail and none has come since; a tile that arrives (from the network or the cache)
    // hides it again.
    self->tilesMissing_ = !arrived;
    if (self->offlineNotice_ != nullptr) {
        gtk_widget_set_visible(self->offlineNotice_, self->tilesMissing_);
    }
}

void GtkMapView::setOfflineNotice(GtkWidget* notice) {
    offlineNotice_ = notice;
    // Shown or hidden at once, since tiles may have failed before the notice was handed over.
    // Passing nullptr detaches it, and tilesMissing_ is still kept up to date.
    if (offlineNotice_ != nullptr) {
        gtk_widget_set_visible(offlineNotice_, tilesMissing_);
    }
}

// ---- Position

void GtkMapView::setShowsUserLocation(bool showsUserLocation) {
    if (showsUserLocation == showsUserLocation_) {
        return;
    }
    // Set before the source starts: positionDidUpdate drops positions while the flag is off, and
    // so would drop one that was reported from within start.
    showsUserLocation_ = showsUserLocation;
    if (showsUserLocation) {
        positionSource_->start([this](Coordinate where) { positionDidUpdate(where); });
        return;
    }
    positionSource_->stop();
    // The old position is forgotten along with the dot, so that none is given out after the
    // display was switched off.
    userLocation_.reset();
    if (gtk_widget_get_parent(GTK_WIDGET(userMarker_.get())) != nullptr) {
        shumate_marker_layer_remove_marker(userLayer_.get(), userMarker_.get());
    }
}

void GtkMapView::positionDidUpdate(Coordinate where) {
    // A position that was already on its way when the display was switched off must not bring the
    // dot back.
    if (!showsUserLocation_) {
        return;
    }
    userLocation_ = where;
    shumate_location_set_location(SHUMATE_LOCATION(userMarker_.get()), where.latitude, where.longitude);
    // Having a parent means being in the layer: the first position adds the marker, later ones
    // only move it.
    if (gtk_widget_get_parent(GTK_WIDGET(userMarker_.get())) == nullptr) {
        shumate_marker_layer_add_marker(userLayer_.get(), userMarker_.get());
    }
    if (delegate_ != nullptr) {
        delegate_->mapViewDidUpdateUserLocation(*this, UserLocation(where));
    }
}

// ---- Region

CoordinateRegion GtkMapView::region() const {
    // While the map has no size, the region waiting to be applied is the answer, so a caller reads
    // back what it has just set.
    if (pendingRegion_) {
        return *pendingRegion_;
    }
    CoordinateRegion region;
    region.center = {shumate_location_get_latitude(SHUMATE_LOCATION(viewport_)),
                     shumate_location_get_longitude(SHUMATE_LOCATION(viewport_))};
    GtkWidget* map = GTK_WIDGET(shumateMap());
    const double width = gtk_widget_get_width(map);
    const double height = gtk_widget_get_height(map);
    if (width <= 0 || height <= 0) {
        // Without a size and without a waiting region only the centre is known; the span keeps its
        // default.
        return region;
    }
    double north = 0, west = 0, south = 0, east = 0;
    shumate_viewport_widget_coords_to_location(viewport_, map, 0, 0, &north, &west);
    shumate_viewport_widget_coords_to_location(viewport_, map, width, height, &south, &east);
    // The corners give the span: the top left one is north and west, the bottom right one south
    // and east. At a low zoom the map can be wider than the world, so the width is held to 360
    // degrees.
    region.span = {std::fabs(north - south), std::min(360.0, std::fabs(east - west))};
    return region;
}
// Finds the largest zoom at which the region fits into width by height pixels. It measures the
// region at the source's lowest level and turns the ratio into levels, as each level doubles the
// size.
double GtkMapView::zoomLevelToFit(ShumateMapSource* source, const CoordinateRegion& region, double width,
                                  double height) {
    const double minZoom = shumate_map_source_get_min_zoom_level(source);
    const double maxZoom = shumate_map_source_get_max_zoom_level(source);
    // Pixel extents at one reference level; each level up doubles them.
    const double reference = minZoom;
    const double worldWidth =
        shumate_map_source_get_tile_size(source) *
        static_cast<double>(shumate_map_source_get_column_count(source, static_cast<guint>(reference)));
    double dx = worldWidth;
    // From 360 degrees up, the whole world's width is used, since the region's edges would lie
    // beyond the map.
    if (region.span.longitudeDelta < 360) {
        dx = std::fabs(shumate_map_source_get_x(source, reference,
                                                region.center.longitude + region.span.longitudeDelta / 2) -
                       shumate_map_source_get_x(source, reference,
                                                region.center.longitude - region.span.longitudeDelta / 2));
    }
    // The map centres on the region's centre (within the projection), so each edge has to fit on its own
    // side of it.
    const double centre = shumate_map_source_get_y(source, reference, clampLatitude(region.center.latitude));
    const double north = shumate_map_source_get_y(
        source, reference, clampLatitude(region.center.latitude + region.span.latitudeDelta / 2));
    const double south = shumate_map_source_get_y(
        source, reference, clampLatitude(region.center.latitude - region.span.latitudeDelta / 2));
    // Mercator stretches towards the poles, so the halves differ. For centre 60 and span 40 at
    // zoom 0, with tiles of 256 pixels, the northern edge lies about 46 pixels away and the
    // southern about 23; twice the larger gives about 91.
    const double dy = 2 * std::max(std::fabs(centre - north), std::fabs(south - centre));
    double scale = std::numeric_limits<double>::infinity();
    if (dx > 0) {
        scale = std::min(scale, width / dx);
    }
    if (dy > 0) {
        scale = std::min(scale, height / dy);
    }
    // A region without extent, such as a single place, sets no limit in either direction and gets
    // the closest zoom.
    if (!std::isfinite(scale)) {
        return maxZoom;
    }
    // 90 degrees of longitude take 64 pixels at level 0 with tiles of 256. In a width of 1024 the
    // ratio is 16, and log2 of it gives zoom 4, if the height allows that much.
    return std::clamp(reference + std::log2(scale), minZoom, maxZoom);
}

void GtkMapView::setRegionAnimated(const CoordinateRegion& region, bool animated) {
    GtkWidget* map = GTK_WIDGET(shumateMap());
    if (gtk_widget_get_width(map) <= 0 || gtk_widget_get_height(map) <= 0) {
        // The zoom depends on the map's size, so the region waits here. A later call before the
        // first layout replaces it, and the one tick callback serves them all.
        pendingRegion_ = region;
        pendingAnimated_ = animated;
        if (sizeTick_ == 0) {
            sizeTick_ = gtk_widget_add_tick_callback(map, &GtkMapView::onTickUntilSized, this, nullptr);
        }
        return;
    }
    // A newer region has the say over one still waiting, which the tick callback would otherwise
    // apply on top of it.
    pendingRegion_.reset();
    applyRegion(region, animated);
}

gboolean GtkMapView::onTickUntilSized(GtkWidget* widget, GdkFrameClock*, gpointer data) {
    auto* self = static_cast<GtkMapView*>(data);
    if (gtk_widget_get_width(widget) <= 0 || gtk_widget_get_height(widget) <= 0) {
        return G_SOURCE_CONTINUE;
    }
    self->sizeTick_ = 0;
    if (self->pendingRegion_) {
        const CoordinateRegion region = *self->pendingRegion_;
        // Copied and cleared before it is applied, so that region answers from the viewport again
        // and no longer from the waiting value.
        self->pendingRegion_.reset();
        self->applyRegion(region, self->pendingAnimated_);
    }
    return G_SOURCE_REMOVE;
}

// Turns a region into a centre and a zoom. Both are set on a map that has its size already, which
// setRegionAnimated and onTickUntilSized see to.
void GtkMapView::applyRegion(const CoordinateRegion& region, bool animated) {
    if (!source_) {
        return;
    }
    GtkWidget* map = GTK_WIDGET(shumateMap());
    CoordinateRegion fitted = region;
    // The map library draws its tiles round the date line but keeps every marker on its side of it (a
    // marker's longitude stops at 180): a region across the line would show the tiles with the pins on
    // one side only, the others a world away. The region that holds the same places without crossing the
    // line is the whole width of the map.
    if (fitted.center.longitude - fitted.span.longitudeDelta / 2 < -180.0 ||
        fitted.center.longitude + fitted.span.longitudeDelta / 2 > 180.0) {
        // Centre 175 with a span of 20 reaches to 185, across the line, and so becomes centre 0
        // with span 360; the latitudes stay as they were.
        fitted.center.longitude = 0;
        fitted.span.longitudeDelta = 360;
    }
    // The margin is taken from both sides: a map 360 pixels wide leaves 312 for the region. On a
    // tiny map the result is held at 1, because zero or less would have no usable logarithm.
    const double zoom =
        zoomLevelToFit(source_.get(), fitted, std::max(1.0, gtk_widget_get_width(map) - 2 * kFitMarginX),
                       std::max(1.0, gtk_widget_get_height(map) - 2 * kFitMarginY));
    const double latitude = clampLatitude(fitted.center.latitude);
    if (animated) {
        shumate_map_go_to_full(shumateMap(), latitude, fitted.center.longitude, zoom);
        return;
    }
    // An animation still running would go on moving the viewport after the new place is set.
    shumate_map_stop_go_to(shumateMap());
    shumate_viewport_set_zoom_level(viewport_, zoom);
    shumate_map_center_on(shumateMap(), latitude, fitted.center.longitude);
}

// Hands a view that hide put aside over to the caller, who owns it from then on. A nullptr means
// that none with this identifier is spare and a new one has to be made.
std::unique_ptr<AnnotationView> GtkMapView::dequeueReusableAnnotationViewWithIdentifier(
    const std::string& reuseIdentifier) {
    auto found = reusable_.find(reuseIdentifier);
    if (found == reusable_.end()) {
        return nullptr;
    }
    std::unique_ptr<AnnotationView> view = std::move(found->second);
    reusable_.erase(found);
    return view;
}

std::unique_ptr<PinAnnotationView> GtkMapView::makePinAnnotationView(
    std::shared_ptr<MapAnnotation> annotation, const std::string& reuseIdentifier) {
    return std::make_unique<GtkPinAnnotationView>(std::move(annotation), reuseIdentifier);
}

}  // namespace zelk
