#include <gtest/gtest.h>

#include "storelocator/ZelkStoreDetailViewController.h"
#include "tests/fakes/FakeNavigationContainer.h"
#include "tests/fakes/FakeTextView.h"
#include "tests/unit/ZelkViewControllerFixture.h"

namespace zelk::testing {
namespace {

using Text = std::optional<std::string>;

// Keeps the animated flag of each pop.
class RecordingNavigation : public FakeNavigationContainer {
  public:
    void popViewControllerAnimated(bool animated) override {
        FakeNavigationContainer::popViewControllerAnimated(animated);
        pops.push_back(animated);
    }
    std::vector<bool> pops;
};

// The detail screen pushed over the map screen, presented by a browser screen in the layout of fakes. Every
// view of the detail screen's layout starts with a placeholder text.
class StoreDetailScreenTest : public ZelkViewControllerTest {
  protected:
    static std::string withCaptions(std::string json) {
        json.insert(
            json.find('{') + 1,
            R"("backLabel": "Tillbaka", "telephoneLabel": "Telefon", "holidayHoursLabel": "Helgdagar",)");
        return json;
    }

    void show(std::shared_ptr<ZelkStore> store) {
        detail = std::make_unique<ZelkStoreDetailViewController>(navigation, screen.get());
        detail->setAddressField(&addressField);
        detail->setHolidayOpeningTimesField(&holidayField);
        detail->setOpeningTimesColumn(&hoursColumn);
        detail->setDayNamesColumn(&daysColumn);
        detail->setTelephoneField(&telephoneField);
        detail->setNameField(&nameField);
        detail->setBackButton(&backButton);
        detail->setTelephoneLabel(&telephoneCaption);
        detail->setHolidayHoursLabel(&holidayCaption);
        detail->setStore(std::move(store));
        navigation.pushViewControllerAnimated(*detail, true);
        detail->viewDidLoad();
    }

    RecordingNavigation navigation;
    FakeTextView addressField{"addressField"};
    FakeTextView holidayField{"holidayOpeningTimesField"};
    FakeTextView hoursColumn{"openingTimesColumn"};
    FakeTextView daysColumn{"dayNamesColumn"};
    FakeTextView telephoneField{"telephoneField"};
    FakeLabel nameField{"nameField"};
    FakeButton backButton{"backButton", 0};
    FakeTextView telephoneCaption{"telephoneLabel"};
    FakeLabel holidayCaption{"holidayHoursLabel"};
    std::unique_ptr<ZelkStoreDetailViewController> detail;

    void SetUp() override {
        for (FakeTextView* view :
             {&addressField, &holidayField, &hoursColumn, &daysColumn, &telephoneField, &telephoneCaption}) {
            view->setText("placeholder");
        }
        nameField.setText("placeholder");
        holidayCaption.setText("placeholder");
        backButton.setTitle("placeholder");
    }
};

TEST_F(StoreDetailScreenTest, ShowsTheRecordWithSwedishCaptions) {
    storeLocale("en-GB");
    storeLocale("sv-SE", withCaptions(settingsJson("sv-SE")));
    cookies.set("currentLocale", "sv-SE");
    start();

    auto store = std::make_shared<ZelkStore>();
    store->setTitle("Zelk Kungsgatan");
    store->setSubtitle("Kungsgatan 12\n111 43 Stockholm");
    store->setAddress("Kungsgatan 12\n111 43 Stockholm");
    store->setTelephone("+46 8 123 45 67");
    store->setOpeningTimesDays("M\u00e5-Fr\nL\u00f6\nS\u00f6");
    store->setOpeningTimes("10-19\n10-16\n11-16");
    store->setHolidayOpeningTimes("24/12, St\u00e4ngt\n31/12, 10-15");
    show(store);

    EXPECT_EQ(nameField.text(), Text("Zelk Kungsgatan"));
    EXPECT_EQ(addressField.text(), Text("Kungsgatan 12\n111 43 Stockholm"));
    EXPECT_EQ(telephoneField.text(), Text("+46 8 123 45 67"));
    EXPECT_EQ(daysColumn.text(), Text("M\u00e5-Fr\nL\u00f6\nS\u00f6"));
    EXPECT_EQ(hoursColumn.text(), Text("10-19\n10-16\n11-16"));
    EXPECT_EQ(holidayField.text(), Text("24/12, St\u00e4ngt\n31/12, 10-15"));
    EXPECT_EQ(backButton.title_, Text("Tillbaka"));
    EXPECT_EQ(telephoneCaption.text(), Text("Telefon"));
    EXPECT_EQ(holidayCaption.text(), Text("Helgdagar"));
    EXPECT_EQ(detail->store(), store);
}

TEST_F(StoreDetailScreenTest, AbsentTextsLeaveTheirViewsEmptyAndCaptionsStay) {
    storeLocale("sv-SE", withCaptions(settingsJson("sv-SE")));
    start();
    auto store = std::make_shared<ZelkStore>();
    store->setTitle("Zelk utan telefon");
    store->setAddress("Gatan 1");
    show(store);

    EXPECT_EQ(nameField.text(), Text("Zelk utan telefon"));
    EXPECT_EQ(addressField.text(), Text("Gatan 1"));
    EXPECT_EQ(telephoneField.text(), std::nullopt);
    EXPECT_EQ(holidayField.text(), std::nullopt);
    EXPECT_EQ(hoursColumn.text(), std::nullopt);
    EXPECT_EQ(daysColumn.text(), std::nullopt);
    EXPECT_EQ(telephoneCaption.text(), Text("Telefon"));
    EXPECT_EQ(holidayCaption.text(), Text("Helgdagar"));
}

TEST_F(StoreDetailScreenTest, NoStoredSettingsLeaveTheCaptionsEmpty) {
    start();
    ASSERT_FALSE(screen->currentLocaleSettings());
    show(std::make_shared<ZelkStore>());
    EXPECT_EQ(backButton.title_, std::nullopt);
    EXPECT_EQ(telephoneCaption.text(), std::nullopt);
    EXPECT_EQ(holidayCaption.text(), std::nullopt);
    EXPECT_EQ(nameField.text(), std::nullopt);
}

TEST_F(StoreDetailScreenTest, BackPopsAnimated) {
    start();
    show(std::make_shared<ZelkStore>());
    ASSERT_EQ(navigation.topViewController(), detail.get());
    detail->goBack(backButton);
    EXPECT_EQ(navigation.pops, std::vector<bool>{true});
    EXPECT_TRUE(navigation.stack.empty());
}

}  // namespace
}  // namespace zelk::testing
