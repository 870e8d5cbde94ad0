#pragma once

#include <memory>

#include "platform/Button.h"
#include "platform/Label.h"
#include "platform/TextView.h"
#include "platform/ViewController.h"
#include "storelocator/ZelkStore.h"

namespace zelk {

class ZelkViewController;

// The details of one store: name, address, telephone, the opening hours as a day column beside an hours
// column, and the holiday hours, with captions in the language of the browser screen's current locale.
// Pushed onto the store locator's navigation container; its back button pops it.
//
// Layout references are set through the setters before viewDidLoad() and are not owned. Everything runs on
// the main thread.
class ZelkStoreDetailViewController : public ViewController {
  public:
    // navigationController: the container this screen is pushed onto; presentingViewController: the
    // screen that presents that container. Neither is owned.
    ZelkStoreDetailViewController(NavigationContainer& navigationController,
                                  const ZelkViewController* presentingViewController);

    // Layout references.
    void setAddressField(TextView* view) { addressField_ = view; }
    void setHolidayOpeningTimesField(TextView* view) { holidayOpeningTimesField_ = view; }
    void setOpeningTimesColumn(TextView* view) { openingTimesColumn_ = view; }
    void setDayNamesColumn(TextView* view) { dayNamesColumn_ = view; }
    void setTelephoneField(TextView* view) { telephoneField_ = view; }
    void setNameField(Label* label) { nameField_ = label; }
    void setBackButton(Button* button) { backButton_ = button; }
    void setTelephoneLabel(TextView* view) { telephoneLabel_ = view; }
    void setHolidayHoursLabel(Label* label) { holidayHoursLabel_ = label; }

    TextView* addressField() const { return addressField_; }
    TextView* holidayOpeningTimesField() const { return holidayOpeningTimesField_; }
    TextView* openingTimesColumn() const { return openingTimesColumn_; }
    TextView* dayNamesColumn() const { return dayNamesColumn_; }
    TextView* telephoneField() const { return telephoneField_; }
    Label* nameField() const { return nameField_; }
    Button* backButton() const { return backButton_; }
    TextView* telephoneLabel() const { return telephoneLabel_; }
    Label* holidayHoursLabel() const { return holidayHoursLabel_; }

    // The store shown; set before the views load.
    void setStore(std::shared_ptr<ZelkStore> store) { store_ = std::move(store); }
    const std::shared_ptr<ZelkStore>& store() const { return store_; }

    // Fills the views from the record and the captions from the current locale settings.
    void viewDidLoad();
    // The back button: pops this screen, animated.
    void goBack(const Button& sender);
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;
    void didReceiveMemoryWarning() {}

  private:
    std::optional<std::string> caption(const char* key) const;

    NavigationContainer& navigationController_;
    const ZelkViewController* presentingViewController_;

    TextView* addressField_ = nullptr;
    TextView* holidayOpeningTimesField_ = nullptr;
    TextView* openingTimesColumn_ = nullptr;
    TextView* dayNamesColumn_ = nullptr;
    TextView* telephoneField_ = nullptr;
    Label* nameField_ = nullptr;
    std::shared_ptr<ZelkStore> store_;
    Button* backButton_ = nullptr;
    TextView* telephoneLabel_ = nullptr;
    Label* holidayHoursLabel_ = nullptr;
};

}  // namespace zelk
