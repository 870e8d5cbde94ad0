// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>
#include <shumate/shumate.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/MapClusters.h"
#include "platform/MapView.h"
#include "platform/glib/GObjectPtr.h"
#include "platform/gtk/GeoCluePositionSource.h"
#include "platform/gtk/GtkPinAnnotationView.h"

namespace zelk {

// A MapView on a ShumateSimpleMap. However many annotations it holds, it keeps widgets only for what is in
// sight: each annotation in view that stands alone is a marker (the annotation view the delegate gives,
// reused once it leaves the view), and annotations that lie close together at the current zoom are one
// cluster marker showing their count, which zooms in when picked; no two markers cover each other. What is
// drawn is worked out again on the frame after the view moved, from an index of the annotations' map
// positions (MapClusters), so a move costs in proportion to what is drawn and not to the number of
// annotations.
//
// A marker's selection opens its callout and makes its annotation the selected one; the selected
// annotation keeps its marker while it is selected. The user's position, from the position source, is a
// dot in a layer of its own below the pins. A region becomes a centre and the largest zoom level at which
// it fits the widget with room for the pins; before the widget has a size the region waits for it.
class GtkMapView : public MapView {
  public:
    // The tiles come from a source for that URL template ({z}, {x} and {y} in it) with that attribution,
    // or from the tile source of the map's own defaults when the template is empty. Tiles once fetched
    // stay in the source's file cache on disk, so places seen before show without a network.
    struct TileSource {
        std::string urlTemplate;
        std::string attribution;
    };
    GtkMapView(ShumateSimpleMap* map, std::unique_ptr<GeoCluePositionSource> positionSource,
               const TileSource& tiles = {});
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

    // Shown on the map while its tiles cannot be had (no network and not in the cache); not owned.
    void setOfflineNotice(GtkWidget* notice);
    bool tilesMissing() const { return tilesMissing_; }

    // What is drawn now: the annotations with a marker of their own, and the clusters with their counts.
    std::vector<std::shared_ptr<MapAnnotation>> annotationsInView() const;
    std::vector<int> clusterCounts() const;
    // Works out what is drawn at once instead of on the next frame.
    void refreshNow();

    // The zoom level at which region fits a widget of that size on the source's projection, within the
    // source's zoom levels; the region's extent is taken either side of its centre as the map will show it
    // (within the projection's latitudes), so that both of its edges are in view.
    static double zoomLevelToFit(ShumateMapSource* source, const CoordinateRegion& region, double width,
                                 double height);

    // Closes the open callout; false when none was open.
    bool closeCallout();

    // What a click on the cluster at that place does: zooms in on it, or, where the closest zoom cannot set
    // its stores apart, opens a list of them beside it whose rows each open that store's callout.
    void clusterWasPicked(double latitude, double longitude, GtkWidget* button);
    // The list opened from a cluster, or null.
    GtkWidget* clusterList() const { return clusterList_; }
    // Selects the annotation (its marker stands alone while selected) and opens its callout.
    void selectAndOpenCallout(const std::shared_ptr<MapAnnotation>& annotation);

  private:
    // An annotation and its place on the square world map, x and y from 0 to 1.
    struct Entry {
        std::shared_ptr<MapAnnotation> annotation;
        double x = 0;
        double y = 0;
        bool dropped = false;  // its pin has appeared once
    };
    struct Shown {
        std::unique_ptr<AnnotationView> view;
        ShumateMarker* marker = nullptr;
    };
    struct Cluster {
        GObjectPtr<ShumateMarker> marker;
        GtkWidget* label = nullptr;
        int count = 0;
        double latitude = 0;
        double longitude = 0;
    };

    ShumateMap* shumateMap() const;
    void scheduleRefresh();
    void refresh();
    MapClusters::Footprints measuredFootprints();
    void showAlone(std::size_t entry);
    void hide(const MapAnnotation* annotation);
    void setClusters(const std::vector<Cluster>& wanted);
    Cluster& clusterAt(std::size_t index);
    void applyRegion(const CoordinateRegion& region, bool animated);
    void positionDidUpdate(Coordinate where);
    static void onMarkerSelected(ShumateMarkerLayer* layer, ShumateMarker* marker, gpointer data);
    static void onMarkerUnselected(ShumateMarkerLayer* layer, ShumateMarker* marker, gpointer data);
    static void onTileOutcome(bool arrived, gpointer data);
    static void onViewportChanged(GObject* viewport, GParamSpec* property, gpointer data);
    static gboolean onTickUntilSized(GtkWidget* widget, GdkFrameClock* clock, gpointer data);
    static gboolean onRefreshTick(GtkWidget* widget, GdkFrameClock* clock, gpointer data);
    static void onMapReleased(GtkGestureClick* gesture, int presses, double x, double y, gpointer data);
    void nameZoomButtons(GtkWidget* widget);

    GObjectPtr<ShumateSimpleMap> map_;
    ShumateViewport* viewport_;
    GObjectPtr<ShumateDataSource> tileData_;
    GObjectPtr<ShumateMapSource> source_;
    GtkWidget* offlineNotice_ = nullptr;
    bool tilesMissing_ = false;
    GObjectPtr<ShumateMarkerLayer> userLayer_;
    GObjectPtr<ShumateMarkerLayer> clusterLayer_;
    GObjectPtr<ShumateMarkerLayer> pinLayer_;
    GObjectPtr<ShumateMarker> userMarker_;
    std::unique_ptr<GeoCluePositionSource> positionSource_;
    MapViewDelegate* delegate_ = nullptr;

    std::vector<Entry> entries_;
    std::unordered_set<const MapAnnotation*> present_;
    // The entries' places, indexed for what is drawn at each zoom; made again after a change.
    MapClusters clustering_;
    bool pointsDirty_ = false;
    std::optional<MapClusters::Footprints> footprints_;

    std::unordered_map<const MapAnnotation*, Shown> shown_;
    // The annotations within a cluster's reach of a place at the current zoom, in their order.
    std::vector<std::size_t> entriesNear(double x, double y, double worldPixels) const;
    void openClusterList(const std::vector<std::size_t>& members, GtkWidget* button);

    bool reportMarkers_ = false;        // the next frame with markers is reported (ZELK_MAP_REPORT)
    GtkWidget* clusterList_ = nullptr;  // the popover of the open list; it belongs to its cluster button
    std::vector<std::shared_ptr<MapAnnotation>> clusterListMembers_;
    std::vector<Cluster> clusters_;  // a pool: the first clustersShown_ are on the map
    std::size_t clustersShown_ = 0;
    std::multimap<std::string, std::unique_ptr<AnnotationView>> reusable_;
    std::shared_ptr<MapAnnotation> selected_;

    bool showsUserLocation_ = false;
    std::optional<Coordinate> userLocation_;
    std::optional<CoordinateRegion> pendingRegion_;
    bool pendingAnimated_ = false;
    guint sizeTick_ = 0;
    guint refreshTick_ = 0;
};

}  // namespace zelk
