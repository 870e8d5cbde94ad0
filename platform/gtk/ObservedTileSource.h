// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <shumate/shumate.h>

namespace zelk {

// A tile source that fetches through the map library's tile downloader (with its cache on disk) and tells
// whether tiles arrive: the map shows a notice while they do not.
struct ObservedTileSource {
    // observer(true) after a tile arrived, observer(false) after one failed (not when it was cancelled).
    using Observer = void (*)(bool arrived, gpointer data);

    // A new data source for the URL template, owned by the caller.
    static ShumateDataSource* create(const char* urlTemplate);
    // Replaces the observer; nullptr stops the reports.
    static void setObserver(ShumateDataSource* source, Observer observer, gpointer data);
};

}  // namespace zelk
