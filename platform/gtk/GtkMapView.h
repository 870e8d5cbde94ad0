#pragma once

#include <gtk/gtk.h>
#include <shumate/shumate.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/MapView.h"
#include "platform/glib/GObjectPtr.h"
#include "platform/gtk/GeoCluePositionSource.h"
#include "platform/gtk/GtkPinAnnotationView.h"

namespace zelk {

// A MapView on a ShumateSimpleMap with the OpenStreetMap tiles. Each annotation is a marker of a marker
// layer (the annotation view is the marker); a marker's selection opens its callout and makes its
// annotation the selected one. The user's position, from the position source, is a dot in a layer of its
// own below the pins. A region becomes a centre and the largest zoom level at which it fits the widget;
// before the widget has a size the region waits for it.
class GtkMapView : public MapView {
  public:
    GtkMapView(ShumateSimpleMap* map, std::unique_ptr<GeoCluePositionSource> positionSource);
    ~GtkMapView() override;
    GtkMapView(const GtkMapView&) = delete;
    GtkMapView& operator=(const GtkMapView&) = delete;

    GtkWidget* widget() const { return GTK_WIDGET(map_.get()); }
    void setDelegate(MapViewDelegate* delegate) override { delegate_ = delegate; }

    std::vector<std::shared_ptr<MapAnnotation>> annotations() const override;
    void addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) override;
    void removeAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) override;
    std::vector<std::shared_ptr<MapAnnotation>> selectedAnnotations() const override;

    bool showsUserLocation() const override { return showsUserLocation_; }
    void setShowsUserLocation(bool showsUserLocation) override;

    CoordinateRegion region() const override;
    void setRegionAnimated(const CoordinateRegion& region, bool animated) override;

    std::unique_ptr<AnnotationView> dequeueReusableAnnotationViewWithIdentifier(
        const std::string& reuseIdentifier) override;
    std::unique_ptr<PinAnnotationView> makePinAnnotationView(std::shared_ptr<MapAnnotation> annotation,
                                                             const std::string& reuseIdentifier) override;

    // The zoom level at which region fits a widget of that size on the source's projection, within the
    // source's zoom levels.
    static double zoomLevelToFit(ShumateMapSource* source, const CoordinateRegion& region, double width,
                                 double height);

  private:
    struct Shown {
        std::shared_ptr<MapAnnotation> annotation;
        std::unique_ptr<AnnotationView> view;
        ShumateMarker* marker = nullptr;
    };

    ShumateMap* shumateMap() const;
    static ShumateMarker* markerOf(AnnotationView& view);
    Shown* shownFor(ShumateMarker* marker);
    void applyRegion(const CoordinateRegion& region, bool animated);
    void positionDidUpdate(Coordinate where);
    static void onMarkerSelected(ShumateMarkerLayer* layer, ShumateMarker* marker, gpointer data);
    static void onMarkerUnselected(ShumateMarkerLayer* layer, ShumateMarker* marker, gpointer data);
    static gboolean onTickUntilSized(GtkWidget* widget, GdkFrameClock* clock, gpointer data);
    void nameZoomButtons(GtkWidget* widget);

    GObjectPtr<ShumateSimpleMap> map_;
    ShumateViewport* viewport_;
    GObjectPtr<ShumateMapSource> source_;
    GObjectPtr<ShumateMarkerLayer> userLayer_;
    GObjectPtr<ShumateMarkerLayer> pinLayer_;
    GObjectPtr<ShumateMarker> userMarker_;
    std::unique_ptr<GeoCluePositionSource> positionSource_;
    MapViewDelegate* delegate_ = nullptr;

    std::vector<Shown> shown_;
    std::multimap<std::string, std::unique_ptr<AnnotationView>> reusable_;
    std::shared_ptr<MapAnnotation> selected_;

    bool showsUserLocation_ = false;
    std::optional<Coordinate> userLocation_;
    std::optional<CoordinateRegion> pendingRegion_;
    bool pendingAnimated_ = false;
    guint sizeTick_ = 0;
};

}  // namespace zelk
