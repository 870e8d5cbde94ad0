// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

#include "platform/StoreDetailView.h"
#include "platform/UrlOpener.h"
#include "platform/ViewController.h"
#include "storelocator/OpeningStatus.h"
#include "storelocator/StoreLocatorHost.h"
#include "storelocator/ZelkStore.h"

namespace zelk {

// The details of one store: name, address, telephone, the opening hours as a day column beside an hours
// column, and the holiday hours, with captions in the language of the browser screen's current locale.
// Pushed onto the store locator's navigation container; its back button pops it.
//
// Its view is set before viewDidLoad() and is not owned. Everything runs on the main thread.
class ZelkStoreDetailViewController : public ViewController {
  public:
    // navigationController: the container this screen is pushed onto; presentingViewController: the
    // screen that presents that container. Neither is owned.
    ZelkStoreDetailViewController(NavigationContainer& navigationController,
                                  const StoreLocatorHost* presentingViewController);

    void setView(StoreDetailView* view) { view_ = view; }
    // Where the telephone and directions links go; not owned.
    void setUrlOpener(UrlOpener* opener) { urlOpener_ = opener; }
    // The user's time of day, for the opening status (the system clock unless set).
    void setClock(std::function<OpeningStatus::Instant()> clock) { clock_ = std::move(clock); }

    // The store shown; set before the views load.
    void setStore(std::shared_ptr<ZelkStore> store) { store_ = std::move(store); }
    const std::shared_ptr<ZelkStore>& store() const { return store_; }

    // Fills the views from the record and the captions from the current locale settings.
    void viewDidLoad();
    // The back button: pops this screen, animated.
    void goBack();
    // The telephone number as a tel: link, and the way to the store as a geo: link, to the desktop.
    void callTelephone();
    void showDirections();
    // "tel:" with the number's digits (and a leading "+"), or absent when it has no digits.
    static std::optional<std::string> telephoneURL(std::string_view number);
    // "geo:lat,lon?q=lat,lon(name)".
    static std::string directionsURL(const ZelkStore& store);
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;
    void didReceiveMemoryWarning() {}

  private:
    std::optional<std::string> caption(const char* key) const;

    NavigationContainer& navigationController_;
    const StoreLocatorHost* presentingViewController_;
    StoreDetailView* view_ = nullptr;
    UrlOpener* urlOpener_ = nullptr;
    std::function<OpeningStatus::Instant()> clock_ = &OpeningStatus::now;
    std::shared_ptr<ZelkStore> store_;
};

}  // namespace zelk
