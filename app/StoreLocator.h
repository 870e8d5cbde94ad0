// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "platform/HttpClient.h"
#include "platform/JsonReader.h"
#include "platform/ProgressOverlay.h"
#include "platform/RunLoop.h"
#include "platform/ViewFactory.h"
#include "platform/glib/GLibBackgroundQueue.h"
#include "platform/glib/GioUrlOpener.h"
#include "platform/gtk/GtkScreenHost.h"
#include "platform/simdjson/SimdJsonReader.h"
#include "storelocator/StoreLocatorHost.h"

namespace zelk {

// The store locator's layout and wiring: builds the navigation container with the map screen from its
// GtkBuilder file for the browser screen's transition to the map, and the detail screen for the map
// screen's transition to a store, hands the screens their views and connects the controls to the screens'
// operations.
class StoreLocator {
  public:
    struct Services {
        HttpClient& httpClient;
        RunLoop& runLoop;
        ProgressOverlay& progressOverlay;
        ViewFactory& viewFactory;
        // Presents the store locator over the browser screen and dismisses it.
        ScreenHost& presenter;
        // The browser screen: the map screen's host, and the detail screen's source of captions.
        StoreLocatorHost& browserScreen;
        // The app's desktop file name, by which the location service knows the app.
        std::string desktopId;
        // The window's navigation pages, where libadwaita has them; else the store locator stacks its own
        // screens.
        GtkNavigationPages* pages = nullptr;
    };

    static constexpr const char* kShowMapSegue = "showMapSegue";

    explicit StoreLocator(Services services);

    // The destination of the browser screen's transition to the map: the navigation container with a new
    // map screen on top; its views load once it is shown.
    GtkScreenHost::Presentation buildMapPresentation();

  private:
    Services services_;
    // The directory is read on a thread of its own, with a reader nothing else uses.
    SimdJsonReader directoryReader_;
    GLibBackgroundQueue directoryQueue_;
    GioUrlOpener urlOpener_;
};

}  // namespace zelk
