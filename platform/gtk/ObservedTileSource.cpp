// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/ObservedTileSource.h"

namespace zelk {

namespace {

// Puts a map data source in front of a Shumate tile downloader and reports how fetches ended. A
// request becomes a GTask on this source while the downloader does the fetching. When that ends,
// the observer is told first, unless none is set or the fetch was cancelled, and then the task
// hands the bytes or the error to the caller. Tile data also travels apart from this, through the
// re-emitted signal.
struct ZelkObservedSource {
    // Has to stay first: GObject reads the start of an instance as its parent type, and the casts
    // below rely on the same address.
    ShumateDataSource parent;
    ShumateDataSource* downloader;
    ObservedTileSource::Observer observer;
    gpointer observerData;
};

struct ZelkObservedSourceClass {
    ShumateDataSourceClass parentClass;
};

G_DEFINE_TYPE(ZelkObservedSource, zelk_observed_source, SHUMATE_TYPE_DATA_SOURCE)

// The raster renderer draws a tile from the data that the source's "received-data" signal carries (the
// finished call only ends the tile's loading), so the downloader's signal is passed on as this source's.
void forwardReceivedData(ShumateDataSource*, int x, int y, int zoom, GBytes* bytes, gpointer self) {
    g_signal_emit_by_name(self, "received-data", x, y, zoom, bytes);
}

void tileFetched(GObject* downloader, GAsyncResult* result, gpointer data) {
    // Takes over the reference that getTileDataAsync passed along and drops it on return. Until
    // then the task keeps this source alive, so self can be read here.
    g_autoptr(GTask) task = static_cast<GTask*>(data);
    auto* self = reinterpret_cast<ZelkObservedSource*>(g_task_get_source_object(task));
    GError* error = nullptr;
    GBytes* bytes = shumate_data_source_get_tile_data_finish(SHUMATE_DATA_SOURCE(downloader), result, &error);
    if (bytes != nullptr) {
        if (self->observer != nullptr) {
            self->observer(true, self->observerData);
        }
        // The task now owns the bytes and unrefs them itself if nobody collects them through
        // getTileDataFinish.
        g_task_return_pointer(task, bytes, reinterpret_cast<GDestroyNotify>(g_bytes_unref));
        return;
    }
    if (self->observer != nullptr && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        self->observer(false, self->observerData);
    }
    g_task_return_error(task, error);
}

void getTileDataAsync(ShumateDataSource* source, int x, int y, int zoom, GCancellable* cancellable,
                      GAsyncReadyCallback callback, gpointer data) {
    auto* self = reinterpret_cast<ZelkObservedSource*>(source);
    GTask* task = g_task_new(source, cancellable, callback, data);
    shumate_data_source_get_tile_data_async(self->downloader, x, y, zoom, cancellable, &tileFetched, task);
}

GBytes* getTileDataFinish(ShumateDataSource*, GAsyncResult* result, GError** error) {
    return static_cast<GBytes*>(g_task_propagate_pointer(G_TASK(result), error));
}

void finalize(GObject* object) {
    auto* self = reinterpret_cast<ZelkObservedSource*>(object);
    g_clear_object(&self->downloader);
    G_OBJECT_CLASS(zelk_observed_source_parent_class)->finalize(object);
}

void zelk_observed_source_class_init(ZelkObservedSourceClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = &finalize;
    SHUMATE_DATA_SOURCE_CLASS(klass)->get_tile_data_async = &getTileDataAsync;
    SHUMATE_DATA_SOURCE_CLASS(klass)->get_tile_data_finish = &getTileDataFinish;
}

void zelk_observed_source_init(ZelkObservedSource* self) {
    self->downloader = nullptr;
    self->observer = nullptr;
    self->observerData = nullptr;
}

}  // namespace

ShumateDataSource* ObservedTileSource::create(const char* urlTemplate) {
    auto* self = static_cast<ZelkObservedSource*>(g_object_new(zelk_observed_source_get_type(), nullptr));
    self->downloader = SHUMATE_DATA_SOURCE(shumate_tile_downloader_new(urlTemplate));
    // GLib drops this handler when self is finalized, so a downloader that lives longer cannot
    // emit on a dead source.
    g_signal_connect_object(self->downloader, "received-data", G_CALLBACK(&forwardReceivedData), self,
                            static_cast<GConnectFlags>(0));
    return SHUMATE_DATA_SOURCE(self);
}

// The source must come from create, as the cast is unchecked. A fetch already under way reports to
// the new observer, because the fields are read when it ends.
void ObservedTileSource::setObserver(ShumateDataSource* source, Observer observer, gpointer data) {
    auto* self = reinterpret_cast<ZelkObservedSource*>(source);
    self->observer = observer;
    self->observerData = data;
}

}  // namespace zelk
