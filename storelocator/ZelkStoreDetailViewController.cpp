// SPDX-License-Identifier: GPL-3.0-or-later
#include "storelocator/ZelkStoreDetailViewController.h"

#include <glib.h>

#include <cstdio>

#include "settings/LocaleSettingsKeys.h"

namespace zelk {

namespace {

std::optional<std::string> owned(std::optional<std::string_view> text) {
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

}  // namespace

ZelkStoreDetailViewController::ZelkStoreDetailViewController(NavigationContainer& navigationController,
                                                             const StoreLocatorHost* presentingViewController)
    : navigationController_(navigationController), presentingViewController_(presentingViewController) {}

// Without a view nothing happens. Without a store the view still gets its captions, while the
// store's fields keep the defaults of Texts.
void ZelkStoreDetailViewController::viewDidLoad() {
    if (view_ == nullptr) {
        return;
    }
    StoreDetailView::Texts texts;
    if (store_) {
        // The record hands out views into its own storage, so each text is copied for the view to
        // hold. The first absent text read here may make the record format its pending ones.
        texts.nameField = owned(store_->title());
        texts.addressField = owned(store_->address());
        texts.holidayOpeningTimesField = owned(store_->holidayOpeningTimes());
        texts.openingTimesColumn = owned(store_->openingTimes());
        texts.dayNamesColumn = owned(store_->openingTimesDays());
        texts.telephoneField = owned(store_->telephone());
        const std::optional<std::string> country = store_->countryCode();
        // Missing days or hours are passed as empty text, but missing holiday hours stay absent.
        // The locale comes from the presenting screen and is absent when there is none.
        texts.openStatus = OpeningStatus::statusAtInstant(
            clock_(), store_->openingTimesDays().value_or(""), store_->openingTimes().value_or(""),
            store_->holidayOpeningTimes(), country,
            presentingViewController_ != nullptr ? presentingViewController_->currentLocale() : std::nullopt);
        // The same conditions as in callTelephone, so a call is offered only when there is a link
        // to open: a number without digits turns it off.
        texts.canCall = urlOpener_ != nullptr && telephoneURL(store_->telephone().value_or(""));
        texts.canShowDirections = urlOpener_ != nullptr;
    }
    texts.backButton = caption(keys::backLabel);
    texts.telephoneLabel = caption(keys::telephoneLabel);
    texts.holidayHoursLabel = caption(keys::holidayHoursLabel);
    view_->show(texts);
}

// Looked up anew for each caption, as the browser screen answers from the stored settings each time.
std::optional<std::string> ZelkStoreDetailViewController::caption(const char* key) const {
    // An absent caption is a normal result: no presenting screen, no current settings, or no such
    // key in them.
    if (presentingViewController_ == nullptr) {
        return std::nullopt;
    }
    std::optional<JsonValue> settings = presentingViewController_->currentLocaleSettings();
    if (!settings) {
        return std::nullopt;
    }
    return settings->stringMember(key);
}

void ZelkStoreDetailViewController::goBack() {
    navigationController_.popViewControllerAnimated(true);
}

void ZelkStoreDetailViewController::callTelephone() {
    if (store_ && urlOpener_ != nullptr) {
        // The link is built anew from the record, and a number without digits opens nothing.
        if (auto url = telephoneURL(store_->telephone().value_or(""))) {
            urlOpener_->openURL(*url);
        }
    }
}

void ZelkStoreDetailViewController::showDirections() {
    if (store_ && urlOpener_ != nullptr) {
        urlOpener_->openURL(directionsURL(*store_));
    }
}

// Keeps the digits in order and drops spaces, brackets, letters and other signs. "+44 20-79"
// becomes "tel:+442079"; "n/a" or a lone "+" gives no link.
std::optional<std::string> ZelkStoreDetailViewController::telephoneURL(std::string_view number) {
    std::string url = "tel:";
    bool digits = false;
    for (char c : number) {
        if (c >= '0' && c <= '9') {
            url += c;
            digits = true;
        } else if (c == '+' && url.size() == 4) {
            url += c;
        }
    }
    return digits ? std::optional<std::string>(url) : std::nullopt;
}

// The position is given twice, as the point itself and as the query that carries the label. A
// store named "Old Town" at 47.5, 8.25 gives
// "geo:47.500000,8.250000?q=47.500000,8.250000(Old%20Town)"; without a name the brackets are left
// out.
std::string ZelkStoreDetailViewController::directionsURL(const ZelkStore& store) {
    const Coordinate where = store.coordinate();
    char position[64];
    std::snprintf(position, sizeof position, "%.6f,%.6f", where.latitude, where.longitude);
    std::string url = std::string("geo:") + position + "?q=" + position;
    if (auto title = store.title(); title && !title->empty()) {
        // GLib needs a terminated string, which a view does not promise, hence the copy.
        const std::string name(*title);
        // Everything but unreserved characters is escaped, so a bracket in the name becomes %28 or
        // %29 and cannot end the label early. The result is allocated by GLib and freed at the end
        // of the block.
        g_autofree char* escaped = g_uri_escape_string(name.c_str(), nullptr, FALSE);
        url += std::string("(") + escaped + ")";
    }
    return url;
}

bool ZelkStoreDetailViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == kInterfaceOrientationPortrait;
}

}  // namespace zelk
