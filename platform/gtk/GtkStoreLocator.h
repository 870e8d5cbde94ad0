#pragma once

#include <gtk/gtk.h>

#include <string>

#include "platform/HttpClient.h"
#include "platform/JsonReader.h"
#include "platform/ProgressOverlay.h"
#include "platform/ViewFactory.h"
#include "platform/gtk/GtkScreenHost.h"

namespace zelk {

class ZelkViewController;

// The store locator's layout and wiring: builds the navigation container with the map screen from its
// GtkBuilder file for the browser screen's transition to the map, and the detail screen for the map
// screen's transition to a store, wrapping the widgets in the view adapters and connecting the controls to
// the screens' operations.
class GtkStoreLocator {
  public:
    struct Services {
        HttpClient& httpClient;
        const JsonReader& jsonReader;
        ProgressOverlay& progressOverlay;
        ViewFactory& viewFactory;
        // Presents the store locator over the browser screen and dismisses it.
        ScreenHost& presenter;
        // The browser screen: it presents the store locator and gives the detail screen its captions.
        const ZelkViewController& browserScreen;
        // The app's desktop file name, by which the location service knows the app.
        std::string desktopId;
    };

    static constexpr const char* kShowMapSegue = "showMapSegue";

    explicit GtkStoreLocator(Services services);

    // The destination of the browser screen's transition to the map: the navigation container with a new
    // map screen on top; its views load once it is laid out.
    GtkScreenHost::Presentation buildMapPresentation();

  private:
    Services services_;
};

}  // namespace zelk
