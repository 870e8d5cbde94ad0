#include "platform/gtk/GtkMapView.h"

#include <algorithm>
#include <cmath>

namespace zelk {

namespace {

constexpr const char* kStandardPinIdentifier = "standardPin";
// The projection has no pixels beyond these latitudes.
constexpr double kLargestLatitude = 85.0511;
constexpr int kUserDotSize = 18;

double clampLatitude(double latitude) {
    return std::clamp(latitude, -kLargestLatitude, kLargestLatitude);
}

}  // namespace

GtkMapView::GtkMapView(ShumateSimpleMap* map, std::unique_ptr<GeoCluePositionSource> positionSource)
    : map_(GObjectPtr<ShumateSimpleMap>::retain(map)),
      viewport_(shumate_simple_map_get_viewport(map)),
      userLayer_(
          GObjectPtr<ShumateMarkerLayer>::sink(shumate_marker_layer_new_full(viewport_, GTK_SELECTION_NONE))),
      pinLayer_(GObjectPtr<ShumateMarkerLayer>::sink(
          shumate_marker_layer_new_full(viewport_, GTK_SELECTION_SINGLE))),
      userMarker_(GObjectPtr<ShumateMarker>::sink(shumate_marker_new())),
      positionSource_(std::move(positionSource)) {
    const auto registry =
        GObjectPtr<ShumateMapSourceRegistry>::adopt(shumate_map_source_registry_new_with_defaults());
    if (ShumateMapSource* osm =
            shumate_map_source_registry_get_by_id(registry.get(), SHUMATE_MAP_SOURCE_OSM_MAPNIK)) {
        source_ = GObjectPtr<ShumateMapSource>::retain(osm);
        shumate_simple_map_set_map_source(map, source_.get());
    }

    // The position below the pins, so that a store next to the user can still be picked.
    shumate_simple_map_add_overlay_layer(map, SHUMATE_LAYER(userLayer_.get()));
    shumate_simple_map_add_overlay_layer(map, SHUMATE_LAYER(pinLayer_.get()));
    g_signal_connect(pinLayer_.get(), "marker-selected", G_CALLBACK(&GtkMapView::onMarkerSelected), this);
    g_signal_connect(pinLayer_.get(), "marker-unselected", G_CALLBACK(&GtkMapView::onMarkerUnselected), this);

    GtkWidget* dot = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_size_request(dot, kUserDotSize, kUserDotSize);
    gtk_widget_add_css_class(dot, "user-location");
    shumate_marker_set_child(userMarker_.get(), dot);
    shumate_marker_set_selectable(userMarker_.get(), FALSE);
    gtk_widget_set_can_target(GTK_WIDGET(userMarker_.get()), FALSE);
    gtk_accessible_update_property(GTK_ACCESSIBLE(userMarker_.get()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   "Your position", -1);

    nameZoomButtons(GTK_WIDGET(map));
    // On a narrow screen the scale and the tiles' attribution (which has to stay) would overlap.
    gtk_widget_set_visible(GTK_WIDGET(shumate_simple_map_get_scale(map)), FALSE);
}

GtkMapView::~GtkMapView() {
    delegate_ = nullptr;
    positionSource_->stop();
    if (sizeTick_ != 0) {
        gtk_widget_remove_tick_callback(GTK_WIDGET(shumateMap()), sizeTick_);
    }
    g_signal_handlers_disconnect_by_data(pinLayer_.get(), this);
    for (Shown& shown : shown_) {
        if (auto* pin = dynamic_cast<GtkPinAnnotationView*>(shown.view.get())) {
            pin->setCalloutClosedHandler(nullptr);
            pin->closeCallout();
        }
    }
    shumate_marker_layer_remove_all(pinLayer_.get());
    shumate_marker_layer_remove_all(userLayer_.get());
    shown_.clear();
    reusable_.clear();
}

ShumateMap* GtkMapView::shumateMap() const {
    return shumate_simple_map_get_map(SHUMATE_SIMPLE_MAP(widget()));
}

void GtkMapView::nameZoomButtons(GtkWidget* widget) {
    if (GTK_IS_BUTTON(widget)) {
        const char* icon = gtk_button_get_icon_name(GTK_BUTTON(widget));
        GtkWidget* child = gtk_button_get_child(GTK_BUTTON(widget));
        if (icon == nullptr && child != nullptr && GTK_IS_IMAGE(child)) {
            icon = gtk_image_get_icon_name(GTK_IMAGE(child));
        }
        const char* name = nullptr;
        if (icon != nullptr && g_str_has_prefix(icon, "zoom-in")) {
            name = "Zoom in";
        } else if (icon != nullptr && g_str_has_prefix(icon, "zoom-out")) {
            name = "Zoom out";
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
    all.reserve(shown_.size());
    for (const Shown& shown : shown_) {
        all.push_back(shown.annotation);
    }
    return all;
}

ShumateMarker* GtkMapView::markerOf(AnnotationView& view) {
    auto* pin = dynamic_cast<GtkPinAnnotationView*>(&view);
    return pin != nullptr ? pin->marker() : nullptr;
}

GtkMapView::Shown* GtkMapView::shownFor(ShumateMarker* marker) {
    auto found =
        std::find_if(shown_.begin(), shown_.end(), [marker](const Shown& s) { return s.marker == marker; });
    return found != shown_.end() ? &*found : nullptr;
}

void GtkMapView::addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) {
    for (const std::shared_ptr<MapAnnotation>& annotation : annotations) {
        if (!annotation || std::any_of(shown_.begin(), shown_.end(),
                                       [&](const Shown& s) { return s.annotation == annotation; })) {
            continue;
        }
        std::unique_ptr<AnnotationView> view =
            delegate_ != nullptr ? delegate_->mapViewViewForAnnotation(*this, annotation) : nullptr;
        if (!view) {
            std::unique_ptr<PinAnnotationView> standard =
                makePinAnnotationView(annotation, kStandardPinIdentifier);
            standard->setCanShowCallout(true);
            view = std::move(standard);
        }
        ShumateMarker* marker = markerOf(*view);
        if (marker == nullptr) {
            continue;
        }
        if (auto* pin = dynamic_cast<GtkPinAnnotationView*>(view.get())) {
            pin->setCalloutClosedHandler([this, marker] {
                if (shumate_marker_is_selected(marker)) {
                    shumate_marker_layer_unselect_marker(pinLayer_.get(), marker);
                }
            });
            pin->setActivateHandler([this, marker] {
                if (!shumate_marker_is_selected(marker)) {
                    shumate_marker_layer_select_marker(pinLayer_.get(), marker);
                }
            });
        }
        shumate_marker_layer_add_marker(pinLayer_.get(), marker);
        if (auto* pin = dynamic_cast<GtkPinAnnotationView*>(view.get());
            pin != nullptr && pin->animatesDrop()) {
            // The style sheet's drop animation runs when a marker with this class is shown.
            gtk_widget_add_css_class(GTK_WIDGET(marker), "drops");
        }
        shown_.push_back(Shown{annotation, std::move(view), marker});
    }
}

void GtkMapView::removeAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) {
    for (const std::shared_ptr<MapAnnotation>& annotation : annotations) {
        auto found = std::find_if(shown_.begin(), shown_.end(),
                                  [&](const Shown& s) { return s.annotation == annotation; });
        if (found == shown_.end()) {
            continue;
        }
        Shown gone = std::move(*found);
        shown_.erase(found);
        if (selected_ == annotation) {
            selected_.reset();
        }
        if (auto* pin = dynamic_cast<GtkPinAnnotationView*>(gone.view.get())) {
            pin->setCalloutClosedHandler(nullptr);
            pin->setActivateHandler(nullptr);
            pin->closeCallout();
        }
        if (shumate_marker_is_selected(gone.marker)) {
            shumate_marker_layer_unselect_marker(pinLayer_.get(), gone.marker);
        }
        shumate_marker_layer_remove_marker(pinLayer_.get(), gone.marker);
        const std::string identifier = gone.view->reuseIdentifier();
        reusable_.emplace(identifier, std::move(gone.view));
    }
}

std::vector<std::shared_ptr<MapAnnotation>> GtkMapView::selectedAnnotations() const {
    if (!selected_) {
        return {};
    }
    return {selected_};
}

void GtkMapView::onMarkerSelected(ShumateMarkerLayer*, ShumateMarker* marker, gpointer data) {
    auto* self = static_cast<GtkMapView*>(data);
    Shown* shown = self->shownFor(marker);
    if (shown == nullptr) {
        return;
    }
    self->selected_ = shown->annotation;
    if (auto* pin = dynamic_cast<GtkPinAnnotationView*>(shown->view.get())) {
        pin->openCallout();
    }
}

void GtkMapView::onMarkerUnselected(ShumateMarkerLayer*, ShumateMarker* marker, gpointer data) {
    auto* self = static_cast<GtkMapView*>(data);
    Shown* shown = self->shownFor(marker);
    if (shown == nullptr) {
        return;
    }
    if (self->selected_ == shown->annotation) {
        self->selected_.reset();
    }
    if (auto* pin = dynamic_cast<GtkPinAnnotationView*>(shown->view.get())) {
        pin->closeCallout();
    }
}

void GtkMapView::setShowsUserLocation(bool showsUserLocation) {
    if (showsUserLocation == showsUserLocation_) {
        return;
    }
    showsUserLocation_ = showsUserLocation;
    if (showsUserLocation) {
        positionSource_->start([this](Coordinate where) { positionDidUpdate(where); });
        return;
    }
    positionSource_->stop();
    userLocation_.reset();
    if (gtk_widget_get_parent(GTK_WIDGET(userMarker_.get())) != nullptr) {
        shumate_marker_layer_remove_marker(userLayer_.get(), userMarker_.get());
    }
}

void GtkMapView::positionDidUpdate(Coordinate where) {
    if (!showsUserLocation_) {
        return;
    }
    userLocation_ = where;
    shumate_location_set_location(SHUMATE_LOCATION(userMarker_.get()), where.latitude, where.longitude);
    if (gtk_widget_get_parent(GTK_WIDGET(userMarker_.get())) == nullptr) {
        shumate_marker_layer_add_marker(userLayer_.get(), userMarker_.get());
    }
    if (delegate_ != nullptr) {
        delegate_->mapViewDidUpdateUserLocation(*this, UserLocation(where));
    }
}

CoordinateRegion GtkMapView::region() const {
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
        return region;
    }
    double north = 0, west = 0, south = 0, east = 0;
    shumate_viewport_widget_coords_to_location(viewport_, map, 0, 0, &north, &west);
    shumate_viewport_widget_coords_to_location(viewport_, map, width, height, &south, &east);
    region.span = {std::fabs(north - south), std::min(360.0, std::fabs(east - west))};
    return region;
}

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
    if (region.span.longitudeDelta < 360) {
        dx = std::fabs(shumate_map_source_get_x(source, reference,
                                                region.center.longitude + region.span.longitudeDelta / 2) -
                       shumate_map_source_get_x(source, reference,
                                                region.center.longitude - region.span.longitudeDelta / 2));
    }
    const double dy = std::fabs(
        shumate_map_source_get_y(source, reference,
                                 clampLatitude(region.center.latitude - region.span.latitudeDelta / 2)) -
        shumate_map_source_get_y(source, reference,
                                 clampLatitude(region.center.latitude + region.span.latitudeDelta / 2)));
    double scale = std::numeric_limits<double>::infinity();
    if (dx > 0) {
        scale = std::min(scale, width / dx);
    }
    if (dy > 0) {
        scale = std::min(scale, height / dy);
    }
    if (!std::isfinite(scale)) {
        return maxZoom;
    }
    return std::clamp(reference + std::log2(scale), minZoom, maxZoom);
}

void GtkMapView::setRegionAnimated(const CoordinateRegion& region, bool animated) {
    GtkWidget* map = GTK_WIDGET(shumateMap());
    if (gtk_widget_get_width(map) <= 0 || gtk_widget_get_height(map) <= 0) {
        pendingRegion_ = region;
        pendingAnimated_ = animated;
        if (sizeTick_ == 0) {
            sizeTick_ = gtk_widget_add_tick_callback(map, &GtkMapView::onTickUntilSized, this, nullptr);
        }
        return;
    }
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
        self->pendingRegion_.reset();
        self->applyRegion(region, self->pendingAnimated_);
    }
    return G_SOURCE_REMOVE;
}

void GtkMapView::applyRegion(const CoordinateRegion& region, bool animated) {
    if (!source_) {
        return;
    }
    GtkWidget* map = GTK_WIDGET(shumateMap());
    const double zoom =
        zoomLevelToFit(source_.get(), region, gtk_widget_get_width(map), gtk_widget_get_height(map));
    const double latitude = clampLatitude(region.center.latitude);
    if (animated) {
        shumate_map_go_to_full(shumateMap(), latitude, region.center.longitude, zoom);
        return;
    }
    shumate_map_stop_go_to(shumateMap());
    shumate_viewport_set_zoom_level(viewport_, zoom);
    shumate_map_center_on(shumateMap(), latitude, region.center.longitude);
}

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
