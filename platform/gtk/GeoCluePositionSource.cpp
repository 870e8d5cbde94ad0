// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/GeoCluePositionSource.h"

#include <geoclue.h>

#include <cmath>
#include <cstdlib>

namespace zelk {

namespace {

// A service that is there but never answers would keep the request open for 25 s.
constexpr guint kServiceTimeoutSeconds = 10;

}  // namespace

GeoCluePositionSource::GeoCluePositionSource(std::string desktopId) : desktopId_(std::move(desktopId)) {}

GeoCluePositionSource::~GeoCluePositionSource() {
    stop();
}

// g_ascii_strtod takes a dot as the decimal sign in every locale, which leaves the comma free as
// separator. "59.33,18.07" parses, while "59.33" fails for want of a comma and "59.33,18.07x" for
// the text after the number.
std::optional<Coordinate> GeoCluePositionSource::parseFixedLocation(const char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double latitude = g_ascii_strtod(text, &end);
    if (end == text || *end != ',') {
        return std::nullopt;
    }
    const char* second = end + 1;
    const double longitude = g_ascii_strtod(second, &end);
    // The number parser accepts "nan" and "inf" as well. NaN needs the isfinite test, because it
    // compares false with both bounds and would pass them.
    if (end == second || *end != '\0' || !std::isfinite(latitude) || !std::isfinite(longitude) ||
        std::fabs(latitude) > 90 || std::fabs(longitude) > 180) {
        return std::nullopt;
    }
    return Coordinate{latitude, longitude};
}

// Takes one of two paths: a valid ZELK_LOCATION schedules onFixedLocation and leaves the service
// alone; otherwise GeoClue is asked, with a timer running beside the request. A malformed value is
// warned about and then treated as if it were not set.
void GeoCluePositionSource::start(Update update) {
    stop();
    update_ = std::move(update);
    if (const char* fixed = std::getenv("ZELK_LOCATION")) {
        fixed_ = parseFixedLocation(fixed);
        if (fixed_) {
            fixedSource_ = g_idle_add(&GeoCluePositionSource::onFixedLocation, this);
            return;
        }
        g_warning("zelk: ZELK_LOCATION is not \"latitude,longitude\": %s", fixed);
    }
    cancellable_ = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    giveUpSource_ = g_timeout_add_seconds(kServiceTimeoutSeconds, &GeoCluePositionSource::onGiveUp, this);
    gclue_simple_new(desktopId_.c_str(), GCLUE_ACCURACY_LEVEL_EXACT, cancellable_.get(),
                     &GeoCluePositionSource::onClientReady, this);
}

// Runs from the destructor and at the head of start() too, so each step first checks whether there
// is anything to undo. The ids are zeroed once removed, so a second call does not remove a source
// twice.
void GeoCluePositionSource::stop() {
    update_ = nullptr;
    if (fixedSource_ != 0) {
        g_source_remove(fixedSource_);
        fixedSource_ = 0;
    }
    if (giveUpSource_ != 0) {
        g_source_remove(giveUpSource_);
        giveUpSource_ = 0;
    }
    if (cancellable_) {
        // The pending request still completes, as cancelled, without this object.
        g_cancellable_cancel(cancellable_.get());
        cancellable_.reset();
    }
    if (simple_) {
        // Disconnected before the reference is dropped: if anything else still holds the object,
        // its signal must not reach a source that is gone.
        g_signal_handler_disconnect(simple_.get(), locationHandler_);
        locationHandler_ = 0;
        simple_.reset();
    }
}

gboolean GeoCluePositionSource::onFixedLocation(gpointer data) {
    auto* self = static_cast<GeoCluePositionSource*>(data);
    // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten first; a stop() from
    // within update would otherwise remove it again.
    self->fixedSource_ = 0;
    if (self->update_ && self->fixed_) {
        // Called through a copy, because update may call stop() or start(), which replace update_
        // while it is still running.
        auto update = self->update_;
        update(*self->fixed_);
    }
    return G_SOURCE_REMOVE;
}

gboolean GeoCluePositionSource::onGiveUp(gpointer data) {
    auto* self = static_cast<GeoCluePositionSource*>(data);
    self->giveUpSource_ = 0;
    if (self->cancellable_) {
        // The request then ends in onClientReady as cancelled, which is passed over in silence.
        // update_ stays set, so isRunning() remains true until stop().
        g_cancellable_cancel(self->cancellable_.get());
    }
    return G_SOURCE_REMOVE;
}

void GeoCluePositionSource::onClientReady(GObject*, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GClueSimple* simple = gclue_simple_new_finish(result, &error);
    if (simple == nullptr) {
        // Cancelled: the source may be gone already, so data is not touched.
        if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
            auto* self = static_cast<GeoCluePositionSource*>(data);
            g_debug("zelk: no position service: %s", error->message);
            if (self->giveUpSource_ != 0) {
                g_source_remove(self->giveUpSource_);
                self->giveUpSource_ = 0;
            }
        }
        g_error_free(error);
        return;
    }
    auto* self = static_cast<GeoCluePositionSource*>(data);
    if (self->giveUpSource_ != 0) {
        g_source_remove(self->giveUpSource_);
        self->giveUpSource_ = 0;
    }
    self->simple_ = GObjectPtr<GClueSimple>::adopt(simple);
    self->locationHandler_ = g_signal_connect(simple, "notify::location",
                                              G_CALLBACK(&GeoCluePositionSource::onLocationChanged), self);
    // notify::location tells only of changes after the handler was connected, so a location
    // already there is reported by hand. This comes last because update may stop or destroy the
    // source.
    self->reportCurrentLocation();
}

void GeoCluePositionSource::onLocationChanged(GObject*, GParamSpec*, gpointer data) {
    static_cast<GeoCluePositionSource*>(data)->reportCurrentLocation();
}

void GeoCluePositionSource::reportCurrentLocation() {
    if (!simple_ || !update_) {
        return;
    }
    GClueLocation* location = gclue_simple_get_location(simple_.get());
    if (location == nullptr) {
        return;
    }
    // A copy for the same reason as in onFixedLocation. The coordinates are read before update
    // runs, so location is not needed after a stop() from inside it.
    auto update = update_;
    update(Coordinate{gclue_location_get_latitude(location), gclue_location_get_longitude(location)});
}

}  // namespace zelk
