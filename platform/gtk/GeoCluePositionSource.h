// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/MapAnnotation.h"
#include "platform/glib/GObjectPtr.h"

typedef struct _GClueSimple GClueSimple;

namespace zelk {

// The user's position from the location service (GeoClue 2), or a fixed one from the environment
// (ZELK_LOCATION=lat,lon) for demos and tests, delivered the same way: later, on the main loop. Without the
// service, or when it does not answer in time, no position is ever reported.
class GeoCluePositionSource {
  public:
    using Update = std::function<void(Coordinate)>;

    // desktopId: the app's desktop file name without ".desktop", by which the service asks the user.
    explicit GeoCluePositionSource(std::string desktopId);
    ~GeoCluePositionSource();
    GeoCluePositionSource(const GeoCluePositionSource&) = delete;
    GeoCluePositionSource& operator=(const GeoCluePositionSource&) = delete;

    // Starts reporting each position to update; a second start replaces the first.
    void start(Update update);
    void stop();
    bool isRunning() const { return static_cast<bool>(update_); }

    // "lat,lon" in degrees, as ZELK_LOCATION gives it; absent for anything else.
    static std::optional<Coordinate> parseFixedLocation(const char* text);

  private:
    static void onClientReady(GObject* source, GAsyncResult* result, gpointer data);
    static void onLocationChanged(GObject* simple, GParamSpec*, gpointer data);
    static gboolean onGiveUp(gpointer data);
    static gboolean onFixedLocation(gpointer data);
    void reportCurrentLocation();

    std::string desktopId_;
    Update update_;
    GObjectPtr<GCancellable> cancellable_;
    GObjectPtr<GClueSimple> simple_;
    gulong locationHandler_ = 0;
    guint giveUpSource_ = 0;
    guint fixedSource_ = 0;
    std::optional<Coordinate> fixed_;
};

}  // namespace zelk
