#include "storelocator/ZelkStoreDetailViewController.h"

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

void ZelkStoreDetailViewController::viewDidLoad() {
    if (view_ == nullptr) {
        return;
    }
    StoreDetailView::Texts texts;
    if (store_) {
        texts.nameField = owned(store_->title());
        texts.addressField = owned(store_->address());
        texts.holidayOpeningTimesField = owned(store_->holidayOpeningTimes());
        texts.openingTimesColumn = owned(store_->openingTimes());
        texts.dayNamesColumn = owned(store_->openingTimesDays());
        texts.telephoneField = owned(store_->telephone());
    }
    texts.backButton = caption(keys::backLabel);
    texts.telephoneLabel = caption(keys::telephoneLabel);
    texts.holidayHoursLabel = caption(keys::holidayHoursLabel);
    view_->show(texts);
}

// Looked up anew for each caption, as the browser screen answers from the stored settings each time.
std::optional<std::string> ZelkStoreDetailViewController::caption(const char* key) const {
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

bool ZelkStoreDetailViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == kInterfaceOrientationPortrait;
}

}  // namespace zelk
