#include "storelocator/ZelkStoreDetailViewController.h"

#include "browser/ZelkViewController.h"
#include "settings/LocaleSettingsKeys.h"

namespace zelk {

namespace {

template <typename TextHolder>
void show(TextHolder* view, const std::optional<std::string>& text) {
    if (view != nullptr) {
        view->setText(text);
    }
}

template <typename TextHolder>
void show(TextHolder* view, std::optional<std::string_view> text) {
    show(view, text ? std::optional<std::string>(*text) : std::nullopt);
}

}  // namespace

ZelkStoreDetailViewController::ZelkStoreDetailViewController(
    NavigationContainer& navigationController, const ZelkViewController* presentingViewController)
    : navigationController_(navigationController), presentingViewController_(presentingViewController) {}

void ZelkStoreDetailViewController::viewDidLoad() {
    if (store_) {
        show(nameField_, store_->title());
        show(addressField_, store_->address());
        show(holidayOpeningTimesField_, store_->holidayOpeningTimes());
        show(openingTimesColumn_, store_->openingTimes());
        show(dayNamesColumn_, store_->openingTimesDays());
        show(telephoneField_, store_->telephone());
    }
    if (backButton_ != nullptr) {
        backButton_->setTitle(caption(keys::backLabel));
    }
    show(telephoneLabel_, caption(keys::telephoneLabel));
    show(holidayHoursLabel_, caption(keys::holidayHoursLabel));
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

void ZelkStoreDetailViewController::goBack(const Button&) {
    navigationController_.popViewControllerAnimated(true);
}

bool ZelkStoreDetailViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == ZelkViewController::kInterfaceOrientationPortrait;
}

}  // namespace zelk
