// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/simdjson/SimdJsonReader.h"
#include "storelocator/ZelkStoreDetailViewController.h"
#include "tests/fakes/FakeMapScreenView.h"
#include "tests/fakes/FakeNavigationContainer.h"
#include "tests/fakes/FakeStoreLocatorHost.h"

namespace zelk::testing {
namespace {

using Text = std::optional<std::string>;

// Keeps the animated flag of each pop.
class RecordingNavigation : public FakeNavigationContainer {
  public:
    // The base call comes first so that the fake's stack really loses its top screen; the flag is
    // only noted in addition.
    void popViewControllerAnimated(bool animated) override {
        FakeNavigationContainer::popViewControllerAnimated(animated);
        pops.push_back(animated);
    }
    std::vector<bool> pops;
};

// The detail screen pushed over the map screen, presented by a browser screen in "sv-SE".
class StoreDetailScreenTest : public ::testing::Test {
  protected:
    // When the parse yields no value, the browser has no stored settings, which is how the empty
    // text is used below.
    void useSettings(const std::string& json) { browser.settings = reader.parse(json).value; }
    void useSwedishCaptions() {
        useSettings(
            R"({"backLabel": "Tillbaka", "telephoneLabel": "Telefon", "holidayHoursLabel": "Helgdagar"})");
    }

    // Builds the controller and takes it through the order the app needs: view and store first,
    // then the push, then viewDidLoad, which fills the view. The returned reference points into
    // view.shown and is valid only until that vector changes.
    const StoreDetailView::Texts& show(std::shared_ptr<ZelkStore> store) {
        detail = std::make_unique<ZelkStoreDetailViewController>(navigation, &browser);
        detail->setView(&view);
        detail->setStore(std::move(store));
        navigation.pushViewControllerAnimated(*detail, true);
        detail->viewDidLoad();
        // Loading must fill the view exactly once. A test that calls show() again therefore has to
        // clear view.shown first.
        EXPECT_EQ(view.shown.size(), 1u);
        return view.shown.back();
    }

    SimdJsonReader reader;
    FakeStoreLocatorHost browser;
    RecordingNavigation navigation;
    FakeStoreDetailView view;
    // Declared last and so destroyed first, while the navigation, browser and view it was given
    // still exist.
    std::unique_ptr<ZelkStoreDetailViewController> detail;
};

TEST_F(StoreDetailScreenTest, ShowsTheRecordWithSwedishCaptions) {
    useSwedishCaptions();
    auto store = std::make_shared<ZelkStore>();
    store->setTitle("Zelk Kungsgatan");
    store->setSubtitle("Kungsgatan 12\n111 43 Stockholm");
    store->setAddress("Kungsgatan 12\n111 43 Stockholm");
    store->setTelephone("+46 8 123 45 67");
    store->setOpeningTimesDays("M\u00e5-Fr\nL\u00f6\nS\u00f6");
    store->setOpeningTimes("10-19\n10-16\n11-16");
    store->setHolidayOpeningTimes("24/12, St\u00e4ngt\n31/12, 10-15");

    const StoreDetailView::Texts& shown = show(store);
    EXPECT_EQ(shown.nameField, Text("Zelk Kungsgatan"));
    EXPECT_EQ(shown.addressField, Text("Kungsgatan 12\n111 43 Stockholm"));
    EXPECT_EQ(shown.telephoneField, Text("+46 8 123 45 67"));
    EXPECT_EQ(shown.dayNamesColumn, Text("M\u00e5-Fr\nL\u00f6\nS\u00f6"));
    EXPECT_EQ(shown.openingTimesColumn, Text("10-19\n10-16\n11-16"));
    EXPECT_EQ(shown.holidayOpeningTimesField, Text("24/12, St\u00e4ngt\n31/12, 10-15"));
    EXPECT_EQ(shown.backButton, Text("Tillbaka"));
    EXPECT_EQ(shown.telephoneLabel, Text("Telefon"));
    EXPECT_EQ(shown.holidayHoursLabel, Text("Helgdagar"));
    // Compares pointers: the controller hands back the same record, not a copy.
    EXPECT_EQ(detail->store(), store);
}

TEST_F(StoreDetailScreenTest, AbsentTextsLeaveTheirViewsEmptyAndCaptionsStay) {
    useSwedishCaptions();
    auto store = std::make_shared<ZelkStore>();
    store->setTitle("Zelk utan telefon");
    store->setAddress("Gatan 1");
    const StoreDetailView::Texts& shown = show(store);
    EXPECT_EQ(shown.nameField, Text("Zelk utan telefon"));
    EXPECT_EQ(shown.addressField, Text("Gatan 1"));
    // A missing text reaches the view as nullopt, not as an empty string. The captions come from
    // the settings, not from the record, so they stay even where there is nothing beside them.
    EXPECT_EQ(shown.telephoneField, std::nullopt);
    EXPECT_EQ(shown.holidayOpeningTimesField, std::nullopt);
    EXPECT_EQ(shown.openingTimesColumn, std::nullopt);
    EXPECT_EQ(shown.dayNamesColumn, std::nullopt);
    EXPECT_EQ(shown.telephoneLabel, Text("Telefon"));
    EXPECT_EQ(shown.holidayHoursLabel, Text("Helgdagar"));
}

TEST_F(StoreDetailScreenTest, NoStoredSettingsOrMissingCaptionsLeaveThemEmpty) {
    // The second settings text has a number as its caption. A value of the wrong type counts as
    // missing and is not turned into "7".
    for (const char* settings : {"", R"({"telephoneLabel": 7})"}) {
        SCOPED_TRACE(settings);
        view.shown.clear();
        useSettings(settings);
        const StoreDetailView::Texts& shown = show(std::make_shared<ZelkStore>());
        // Compares the whole struct, so the record's fields, the status and the two action flags
        // must keep their defaults as well.
        EXPECT_EQ(shown, StoreDetailView::Texts{});
    }
}

// Hands the URLs over; keeps them.
class RecordingOpener : public UrlOpener {
  public:
    void openURL(const std::string& url) override { urls.push_back(url); }
    std::vector<std::string> urls;
};

TEST_F(StoreDetailScreenTest, StatusTelephoneAndDirectionsGoToTheDesktop) {
    // The record has no country set, so this locale supplies both the Swedish day names and the
    // Stockholm clock.
    browser.locale = "sv-SE";
    RecordingOpener opener;
    auto store = std::make_shared<ZelkStore>();
    store->setTitle("Zelk Kungens Kurva");
    store->setCoordinate({59.27012, 17.91723});
    store->setTelephone("+46 8-555 401 20");
    store->setOpeningTimesDays("M\u00e5-Fr\nL\u00f6\nS\u00f6");
    store->setOpeningTimes("7-20\n9-18\n10-17");
    // Set up by hand because show() has no place for an opener or a clock. Both are set before
    // viewDidLoad, which works out the status from the clock's time.
    detail = std::make_unique<ZelkStoreDetailViewController>(navigation, &browser);
    detail->setView(&view);
    detail->setUrlOpener(&opener);
    // Friday 18 December 2026, 20:05 in Stockholm.
    detail->setClock([] { return OpeningStatus::Instant{1797620700}; });
    detail->setStore(store);
    detail->viewDidLoad();
    ASSERT_EQ(view.shown.size(), 1u);
    // Friday's hours 7-20 ended five minutes earlier, so the next opening is Saturday's, from the
    // 9-18 row.
    EXPECT_EQ(view.shown[0].openStatus, Text("Closed · opens Sat 09:00"));
    EXPECT_TRUE(view.shown[0].canCall);
    EXPECT_TRUE(view.shown[0].canShowDirections);

    detail->callTelephone();
    detail->showDirections();
    // The telephone link keeps the leading plus and the digits and drops blanks and hyphens. The
    // map link writes both coordinates with six decimals, so 59.27012 becomes 59.270120, and
    // repeats them in the query with the title, its blanks escaped as %20.
    EXPECT_EQ(opener.urls, (std::vector<std::string>{
                               "tel:+46855540120",
                               "geo:59.270120,17.917230?q=59.270120,17.917230(Zelk%20Kungens%20Kurva)"}));

    // No digits, nothing to call.
    EXPECT_EQ(ZelkStoreDetailViewController::telephoneURL("ring oss"), std::nullopt);
    // The two literals join to tel:0855540120. A number without a plus stays as it is and gets no
    // country code.
    EXPECT_EQ(ZelkStoreDetailViewController::telephoneURL("08-555 401 20"), Text("tel:085554012"
                                                                                 "0"));
}

TEST_F(StoreDetailScreenTest, BackPopsAnimated) {
    show(std::make_shared<ZelkStore>());
    // Stops here if the screen is not on top, since a pop would then say nothing about this
    // controller.
    ASSERT_EQ(navigation.topViewController(), detail.get());
    detail->goBack();
    EXPECT_EQ(navigation.pops, std::vector<bool>{true});
    // show() pushed only this screen, so a single pop leaves the stack empty.
    EXPECT_TRUE(navigation.stack.empty());
}

}  // namespace
}  // namespace zelk::testing
