// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/simdjson/SimdJsonReader.h"
#include "storelocator/OpeningHours.h"
#include "storelocator/StoreDirectory.h"

namespace zelk {
namespace {

// The helpers take a directory the way the app gets it: parse the body, list its entries, turn
// each into a record. Tests on single entries go through the same path, so the rules for skipping
// an entry apply to them too.
class StoreDirectoryTest : public ::testing::Test {
  protected:
    std::vector<std::shared_ptr<ZelkStore>> storesOf(const std::string& body,
                                                     const std::optional<std::string>& locale = "sv-SE") {
        std::vector<std::shared_ptr<ZelkStore>> stores;
        for (const JsonValue& entry : StoreDirectory::storeEntries(reader.parse(body).value)) {
            // An entry without a usable location gives a null pointer and is left out, so an index
            // in the result can be lower than the index in the document.
            if (auto store = StoreDirectory::storeFromEntry(entry, locale)) {
                stores.push_back(std::move(store));
            }
        }
        return stores;
    }
    // The record of a directory with this one entry.
    std::shared_ptr<ZelkStore> storeOf(const std::string& entry,
                                       const std::optional<std::string>& locale = "sv-SE") {
        auto stores = storesOf(R"({"storeDetails": [)" + entry + "]}", locale);
        // Null means that the entry was skipped, so tests assert on the pointer before they read
        // from it.
        return stores.size() == 1 ? stores.front() : nullptr;
    }
    OpeningHours::Columns columnsOf(const std::string& object, const std::optional<std::string>& locale) {
        auto value = reader.parse(object).value;
        // A typing error in a test's JSON is reported here with its text. The default value below
        // then lets the run go on instead of reading an empty optional.
        EXPECT_TRUE(value) << object;
        return OpeningHours::columnsForOpeningHoursMap(value.value_or(JsonValue()), locale);
    }

    SimdJsonReader reader;
};

using Text = std::optional<std::string>;

TEST_F(StoreDirectoryTest, EntryWithoutLocationIsSkippedAndOrderIsKept) {
    auto stores = storesOf(R"({"storeDetails": [
        {"storesLocation": {"gps": {"decimalLatitude": 1, "decimalLongitude": 2}},
         "addressInformationMap": {"SalesChannelName": "First"}},
        {"addressInformationMap": {"SalesChannelName": "No location"}},
        {"storesLocation": {"gps": {"decimalLatitude": 3, "decimalLongitude": 4}},
         "addressInformationMap": {"SalesChannelName": "Third"}}]})");
    // An assertion rather than an expectation, because the lines below index into the vector.
    ASSERT_EQ(stores.size(), 2u);
    EXPECT_EQ(stores[0]->title(), Text("First"));
    EXPECT_EQ(stores[0]->coordinate(), (Coordinate{1, 2}));
    EXPECT_EQ(stores[1]->title(), Text("Third"));
    EXPECT_EQ(stores[1]->coordinate(), (Coordinate{3, 4}));
}

TEST_F(StoreDirectoryTest, MissingCoordinatesGiveZero) {
    // A storesLocation object is enough to make a record, even without coordinates in it. Latitude
    // and longitude then fall back to 0 one by one: a lone latitude of 67.85 is kept beside a
    // longitude of 0.
    auto noGps = storeOf(R"({"storesLocation": {"city": "Kiruna"}})");
    ASSERT_NE(noGps, nullptr);
    EXPECT_EQ(noGps->coordinate(), (Coordinate{0, 0}));
    auto onlyLatitude = storeOf(R"({"storesLocation": {"gps": {"decimalLatitude": 67.85}}})");
    ASSERT_NE(onlyLatitude, nullptr);
    EXPECT_EQ(onlyLatitude->coordinate(), (Coordinate{67.85, 0}));
}

// A number beyond a double's range is a value no rule reads as a number: that coordinate is 0 and the
// rest of the directory is read as usual.
TEST_F(StoreDirectoryTest, NumberOutOfRangeGivesZeroForThatValueOnly) {
    // The too large values sit once in the latitude and once in the longitude, so each must turn
    // to 0 without touching its partner: 18.5 and 3 are kept.
    auto stores = storesOf(R"({"storeDetails": [
        {"storesLocation": {"gps": {"decimalLatitude": 1, "decimalLongitude": 2}}},
        {"storesLocation": {"gps": {"decimalLatitude": 1e999, "decimalLongitude": 18.5}},
         "addressInformationMap": {"SalesChannelName": "Far"}},
        {"storesLocation": {"gps": {"decimalLatitude": 3, "decimalLongitude": -1e999}}}]})");
    ASSERT_EQ(stores.size(), 3u);
    EXPECT_EQ(stores[0]->coordinate(), (Coordinate{1, 2}));
    EXPECT_EQ(stores[1]->coordinate(), (Coordinate{0, 18.5}));
    EXPECT_EQ(stores[1]->title(), Text("Far"));
    EXPECT_EQ(stores[2]->coordinate(), (Coordinate{3, 0}));
}

TEST_F(StoreDirectoryTest, LatitudeAsTextEqualsTheSameNumber) {
    // The longitude is negative so that the sign is covered in both spellings.
    auto asNumber = storeOf(
        R"({"storesLocation": {"gps": {"decimalLatitude": 59.334591, "decimalLongitude": -18.06324}}})");
    auto asText = storeOf(
        R"({"storesLocation": {"gps": {"decimalLatitude": "59.334591", "decimalLongitude": "-18.06324"}}})");
    ASSERT_NE(asNumber, nullptr);
    ASSERT_NE(asText, nullptr);
    EXPECT_EQ(asText->coordinate(), asNumber->coordinate());
}

TEST(StoreDirectoryNumberTest, TextIsReadAsADecimalNumberFromItsStart) {
    struct Case {
        const char* text;
        std::optional<double> number;
    };
    // The longest valid number at the start counts and the rest is ignored. An exponent needs
    // digits, so "2e+" reads as 2, and "0x1A" stops at the x and gives 0. The comma is no decimal
    // point, so "59,5" gives 59. Leading blanks, tabs and a plus are accepted, but nothing may
    // stand between sign and digits. The words inf and nan are no numbers here, although
    // std::from_chars would take them. Text too large for a double gives infinity, unlike the same
    // number written as a JSON number.
    const Case cases[] = {
        {"59.5", 59.5},
        {"  \t59.5", 59.5},
        {"59.5 N", 59.5},
        {"59,5", 59},
        {"1.5.3", 1.5},
        {"-0.25", -0.25},
        {"+7", 7},
        {".5", 0.5},
        {"5.", 5},
        {"1e2", 100},
        {"1E-1x", 0.1},
        {"2e", 2},
        {"2e+", 2},
        {"0x1A", 0},
        {"1e999", HUGE_VAL},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"N59.5", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"- 5", std::nullopt},
    };
    for (const Case& c : cases) {
        // Compares optionals, so a number that is 0 and the absence of a number stay different
        // results.
        EXPECT_EQ(StoreDirectory::decimalNumberAtStart(c.text), c.number) << '"' << c.text << '"';
    }
}

// The usual coordinate takes a shortcut past the general conversion; both must give the same double.
TEST(StoreDirectoryNumberTest, ShortcutAgreesWithTheGeneralConversion) {
    // The fixed seed makes each run test the same texts, so a failure can be repeated. It must not
    // be zero, because shifts and exclusive-ors would then give zero for ever.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    // Each round writes a random decimal text and converts it both ways. Up to 19 whole and 23
    // fraction digits give short texts as well as ones with far more digits than a double can
    // hold.
    for (int i = 0; i < 20000; ++i) {
        std::string text = (next() % 4 == 0) ? "-" : "";
        const int whole = static_cast<int>(next() % 20);
        const int fraction = static_cast<int>(next() % 24);
        for (int d = 0; d < whole; ++d) {
            text += static_cast<char>('0' + next() % 10);
        }
        // Makes sure that the text has at least one digit. No whole digits and a fraction count of
        // 0 still give a point and one digit, such as ".7", while three whole digits and a count
        // of 0 give a plain "482".
        if (fraction > 0 || whole == 0) {
            text += '.';
            for (int d = 0; d < std::max(fraction, 1); ++d) {
                text += static_cast<char>('0' + next() % 10);
            }
        }
        // The sign is cut off for the reference conversion and put back afterwards by negating the
        // result.
        const std::string_view digits = std::string_view(text).substr(text[0] == '-' ? 1 : 0);
        double expected = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), expected);
        // Negating a zero gives -0.0, so a text such as "-.0" is expected to keep its sign.
        if (text[0] == '-') {
            expected = -expected;
        }
        const std::optional<double> read = StoreDirectory::decimalNumberAtStart(text);
        ASSERT_TRUE(read) << text;
        // Compares the bits because == calls 0.0 and -0.0 equal. The shortcut may not differ from
        // the reference even in the last bit or in the sign of zero.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(expected)) << text;
    }
}

// At this level a failure has no separate result: null, a truth value, an object, an array and a
// text without a number at its start all become 0, as does a missing value.
TEST(StoreDirectoryNumberTest, ValuesOtherThanNumbersAndTextsGiveZero) {
    SimdJsonReader reader;
    auto values = reader.parse(R"([null, true, {"a": 1}, [1], "north", 12.5])").value;
    ASSERT_TRUE(values);
    std::vector<double> numbers;
    for (const JsonValue& value : values->elements()) {
        numbers.push_back(StoreDirectory::coordinateFromValue(value));
    }
    EXPECT_EQ(numbers, (std::vector<double>{0, 0, 0, 0, 0, 12.5}));
    EXPECT_EQ(StoreDirectory::coordinateFromValue(std::nullopt), 0);
}

TEST_F(StoreDirectoryTest, EntryWithoutAddressInformationHasOnlyItsCoordinate) {
    // Telephone, hours and holiday text are all present and well formed, yet none of them may show
    // up: without addressInformationMap the record stops at its coordinate.
    auto store = storeOf(R"({"storesLocation": {"gps": {"decimalLatitude": 60, "decimalLongitude": 17}},
        "openingHoursMap": {"Må-Fr": "10-19"}, "phoneTypeMap": {"storePhoneNumber": "08-123"},
        "holidayHoursMap": "24/12~Stängt"})");
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->coordinate(), (Coordinate{60, 17}));
    for (const auto& text :
         {store->title(), store->subtitle(), store->address(), store->telephone(), store->openingTimes(),
          store->openingTimesDays(), store->holidayOpeningTimes()}) {
        // The message is evaluated only when the expectation fails, which is when the text has a
        // value, so the dereference never meets an empty optional.
        EXPECT_FALSE(text.has_value()) << *text;
    }
}

TEST_F(StoreDirectoryTest, FullEntryFillsEveryText) {
    // The hours stand in the order Saturday, weekdays, Sunday on purpose. The record must list
    // them by weekday, with each day still beside its own hours.
    auto store =
        storeOf(R"({"storesLocation": {"gps": {"decimalLatitude": "59.33", "decimalLongitude": "18.06"}},
        "addressInformationMap": {"SalesChannelName": "Zelk Kungsgatan",
                                  "SalesChannelAddress": "Kungsgatan 12<br />111 43<br />Stockholm"},
        "openingHoursMap": {"Lö": "10-16", "Må-Fr": "10-19", "Sö": "11-16"},
        "phoneTypeMap": {"storePhoneNumber": "+46 8 123 45 67"},
        "holidayHoursMap": "24/12~Stängt|31/12~10-15"})");
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->title(), Text("Zelk Kungsgatan"));
    EXPECT_EQ(store->subtitle(), Text("Kungsgatan 12\n111 43\nStockholm"));
    // Both texts come from SalesChannelAddress, since the directory has no separate subtitle.
    EXPECT_EQ(store->address(), store->subtitle());
    EXPECT_EQ(store->telephone(), Text("+46 8 123 45 67"));
    EXPECT_EQ(store->openingTimesDays(), Text("M\u00e5-Fr\nL\u00f6\nS\u00f6"));
    EXPECT_EQ(store->openingTimes(), Text("10-19\n10-16\n11-16"));
    EXPECT_EQ(store->holidayOpeningTimes(), Text("24/12, St\u00e4ngt\n31/12, 10-15"));
}

TEST_F(StoreDirectoryTest, PhoneTypeMapAsTextGivesNoTelephoneButTheRest) {
    // The number stands directly under phoneTypeMap instead of in an object with storePhoneNumber.
    // It is not picked up from there, and the other texts are read as usual.
    auto store = storeOf(R"({"storesLocation": {},
        "addressInformationMap": {"SalesChannelName": "Zelk", "SalesChannelAddress": "Gatan 1"},
        "openingHoursMap": {"Må-Fr": "10-19"}, "phoneTypeMap": "+46 8 123 45 67"})");
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->telephone().has_value());
    EXPECT_EQ(store->title(), Text("Zelk"));
    EXPECT_EQ(store->address(), Text("Gatan 1"));
    EXPECT_EQ(store->openingTimes(), Text("10-19"));
}

TEST(StoreDirectoryTextTest, AddressBreaksAndHolidaySeparators) {
    // Only the exact spelling "<br />" becomes a line break. Other forms of the tag stay in the
    // text as they are, as the next check shows.
    EXPECT_EQ(StoreDirectory::addressFromText("Gatan 1<br />111 43<br />Stockholm"),
              "Gatan 1\n111 43\nStockholm");
    EXPECT_EQ(StoreDirectory::addressFromText("Gatan 1<br>111 43<br/>Stockholm<BR />"),
              "Gatan 1<br>111 43<br/>Stockholm<BR />");
    EXPECT_EQ(StoreDirectory::addressFromText("<br /><br />"), "\n\n");
    // A tilde parts the day from its hours and becomes a comma and a blank; a bar parts two
    // holidays and becomes a line break.
    EXPECT_EQ(StoreDirectory::holidayOpeningTimesFromText("24/12~Stängt|31/12~10-15"),
              "24/12, Stängt\n31/12, 10-15");
    EXPECT_EQ(StoreDirectory::holidayOpeningTimesFromText("Closed on public holidays"),
              "Closed on public holidays");
    // The replacement is purely textual: with nothing around the separators they are still written
    // out, and no empty entry is dropped.
    EXPECT_EQ(StoreDirectory::holidayOpeningTimesFromText("~|~"), ", \n, ");
}

TEST_F(StoreDirectoryTest, OpeningHoursByLocale) {
    struct Case {
        const char* locale;
        const char* object;
        const char* days;
        const char* hours;
    };
    // A key belongs to a weekday when it starts with that day's name in the locale, so "Må-Fr" is
    // sorted as Monday and "Fr 24/12" as Friday. Keys that match no day are dropped, as "Holiday"
    // is, but only where the locale has day names at all. The day column repeats each key as the
    // document spells it, so a key with a combining mark keeps that mark in the expected text.
    const Case cases[] = {
        // Weekday order of the locale, whole keys as day texts.
        {"sv-SE", R"({"Lö": "10-16", "Må-Fr": "10-19", "Sö": "11-16"})", "M\u00e5-Fr\nL\u00f6\nS\u00f6",
         "10-19\n10-16\n11-16"},
        {"en-GB", R"({"Mon-Fri": "9-20", "Sat": "10-18", "Sun": "11-17", "Holiday": "closed"})",
         "Mon-Fri\nSat\nSun", "9-20\n10-18\n11-17"},
        // å is not a: no row for the Monday of Finnish.
        {"fi-FI", R"({"Må-Fr": "10-19", "La": "10-16"})", "La", "10-16"},
        {"nb-NO", R"({"Sø": "12-16", "Lø": "10-16", "Ma-Fr": "10-20"})", "Ma-Fr\nL\u00f8\nS\u00f8",
         "10-20\n10-16\n12-16"},
        // Two keys of one weekday stand next to each other, in the object's order.
        {"sv-SE", R"({"Sö": "11-16", "Fr 24/12": "10-13", "Fr": "10-19"})", "Fr 24/12\nFr\nS\u00f6",
         "10-13\n10-19\n11-16"},
        // Ten rows out of order (more than a record keeps inline): by day, in the object's order within one.
        {"sv-SE",
         R"({"Sö 1": "a", "Må 1": "b", "Lö 1": "c", "Må 2": "d", "Sö 2": "e", "Ti 1": "f", "Må 3": "g",
             "Fr 1": "h", "Sö 3": "i", "Ti 2": "j"})",
         "M\u00e5 1\nM\u00e5 2\nM\u00e5 3\nTi 1\nTi 2\nFr 1\nL\u00f6 1\nS\u00f6 1\nS\u00f6 2\nS\u00f6 3",
         "b\nd\ng\nf\nj\nh\nc\na\ne\ni"},
        // The prefix test is case-sensitive.
        {"en-GB", R"({"mon-fri": "9-20", "SAT": "10-18"})", "", ""},
        {"sv-SE", R"({"Holiday": "closed"})", "", ""},
        {"sv-SE", "{}", "", ""},
        // A locale without a row shows every key in document order.
        {"de-DE", R"({"Sa": "10-16", "Mo-Fr": "10-19", "Feiertag": "zu"})", "Sa\nMo-Fr\nFeiertag",
         "10-16\n10-19\nzu"},
        {"", "{}", "", ""},
        // A key spelling ö as o and a combining diaeresis is the Saturday of Swedish.
        {"sv-SE", "{\"L\\u006f\\u0308\": \"10-16\", \"Ma\\u030afr\": \"10-19\"}", "Ma\u030afr\nLo\u0308",
         "10-19\n10-16"},
        // Hours that are no text give no row, so the columns stay aligned.
        {"sv-SE", R"({"Må-Fr": null, "Lö": "10-16", "Sö": 11})", "L\u00f6", "10-16"},
    };
    for (const Case& c : cases) {
        const auto columns = columnsOf(c.object, std::string(c.locale));
        // Both columns are checked for each case, because a row missing from only one of them
        // would put later hours beside the wrong day.
        EXPECT_EQ(columns.days, c.days) << c.locale << " " << c.object;
        EXPECT_EQ(columns.hours, c.hours) << c.locale << " " << c.object;
    }
}

TEST_F(StoreDirectoryTest, OpeningHoursWithoutALocaleShowEveryKey) {
    // The same kind of object that sv-SE would sort by weekday keeps the document's order here, so
    // Saturday comes before the weekdays.
    const auto columns = columnsOf(R"({"Lö": "10-16", "Må-Fr": "10-19"})", std::nullopt);
    EXPECT_EQ(columns.days, "L\u00f6\nM\u00e5-Fr");
    EXPECT_EQ(columns.hours, "10-16\n10-19");
}

TEST_F(StoreDirectoryTest, EmptyOpeningHoursGiveEmptyTextsNotAbsentOnes) {
    // addressInformationMap is empty but has to be there, because without it the hours would not
    // be read at all and would be absent instead of empty.
    auto store = storeOf(R"({"storesLocation": {}, "addressInformationMap": {}, "openingHoursMap": {}})");
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->openingTimes(), Text(""));
    EXPECT_EQ(store->openingTimesDays(), Text(""));
    // An empty object has no name to give, so the title is absent. Only the hours tell an empty
    // map from a missing one.
    EXPECT_FALSE(store->title().has_value());
}

TEST_F(StoreDirectoryTest, NullsAndWrongTypesSkipTheEntryOrTheField) {
    struct Case {
        const char* body;
        // The number of records that come out, not of entries in the document: the sixth body has
        // six entries and gives none.
        std::size_t records;
    };
    // Anything but an array under storeDetails counts as an empty directory, even a single entry
    // object. Inside the array, an entry needs an object as its storesLocation; null or a text
    // there skips it. A gps value of the wrong type does not, which is why the last body still
    // gives one record.
    const Case cases[] = {
        {"not json", 0},
        {"[]", 0},
        {R"({"error": "Service unavailable"})", 0},
        {R"({"storeDetails": null})", 0},
        {R"({"storeDetails": {"storesLocation": {}}})", 0},
        {R"({"storeDetails": [1, "two", null, [], {"storesLocation": null}, {"storesLocation": "here"}]})",
         0},
        {R"({"storeDetails": [{"storesLocation": {"gps": "59,18"}}]})", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(storesOf(c.body).size(), c.records) << c.body;
    }

    // Every field has a wrong type at once. The record must survive, with coordinates of 0 and
    // absent texts, and numbers such as 812345 must not be turned into text.
    auto store = storeOf(R"({"storesLocation": {"gps": {"decimalLatitude": null, "decimalLongitude": [1]}},
        "addressInformationMap": {"SalesChannelName": 12, "SalesChannelAddress": null},
        "openingHoursMap": "10-19", "phoneTypeMap": {"storePhoneNumber": 812345}, "holidayHoursMap": {"a": "b"}})");
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->coordinate(), (Coordinate{0, 0}));
    for (const auto& text :
         {store->title(), store->subtitle(), store->address(), store->telephone(), store->openingTimes(),
          store->openingTimesDays(), store->holidayOpeningTimes()}) {
        EXPECT_FALSE(text.has_value()) << *text;
    }

    // An array in the place of addressInformationMap counts as no map, so the valid holiday text
    // beside it is not read either.
    auto notAnObject = storeOf(R"({"storesLocation": {}, "addressInformationMap": ["Zelk"],
        "holidayHoursMap": "24/12~Stängt"})");
    ASSERT_NE(notAnObject, nullptr);
    EXPECT_FALSE(notAnObject->holidayOpeningTimes().has_value());
}

// A record reads its coordinate and name at once and formats its other texts on the first read of one;
// it keeps what it needs of the document, so nothing depends on the reader or the parse living on.
TEST(StoreDirectoryRecordTest, TextsOutliveTheReaderAndTheParse) {
    // Declared outside the block, whose end destroys both the reader and the document before any
    // text is asked for.
    std::shared_ptr<ZelkStore> store;
    {
        SimdJsonReader reader;
        const std::optional<JsonValue> document = reader
                                                      .parse(R"({"storeDetails": [{
            "storesLocation": {"gps": {"decimalLatitude": "59.33", "decimalLongitude": 18.06}},
            "addressInformationMap": {"SalesChannelName": "Zelk Kista", "SalesChannelAddress": "Kistagången 1<br />164 40 Kista"},
            "openingHoursMap": {"Lö": "10-16", "Må-Fr": "10-20"}, "phoneTypeMap": {"storePhoneNumber": "08-123"},
            "holidayHoursMap": "24/12~Stängt|31/12~10-15"}]})")
                                                      .value;
        for (const JsonValue& entry : StoreDirectory::storeEntries(document)) {
            // The document has a single entry, so the loop assigns once and the record is that
            // entry's.
            store = StoreDirectory::storeFromEntry(entry, "sv-SE");
        }
        // Uses the same reader again while the record is alive. A record that still looked into
        // the reader's own memory could show up here with another store's data.
        reader.parse(
            R"({"storeDetails": [{"storesLocation": {}, "addressInformationMap": {"SalesChannelName": "Other"}}]})");
    }
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->coordinate(), (Coordinate{59.33, 18.06}));
    EXPECT_EQ(store->title(), "Zelk Kista");
    // The first read of a text that needs formatting, made after the document is gone, so it works
    // only on what the record kept for itself.
    EXPECT_EQ(store->subtitle(), "Kistagången 1\n164 40 Kista");
    EXPECT_EQ(store->address(), store->subtitle());
    EXPECT_EQ(store->telephone(), "08-123");
    // The locale has to be kept as well: without it the rows could not be put in Swedish weekday
    // order this late.
    EXPECT_EQ(store->openingTimesDays(), "Må-Fr\nLö");
    EXPECT_EQ(store->openingTimes(), "10-20\n10-16");
    EXPECT_EQ(store->holidayOpeningTimes(), "24/12, Stängt\n31/12, 10-15");

    // Setting one text keeps the others, formatted or not yet.
    auto fresh = std::shared_ptr<ZelkStore>();
    {
        SimdJsonReader reader;
        const std::optional<JsonValue> document = reader
                                                      .parse(R"({"storeDetails": [{"storesLocation": {},
            "addressInformationMap": {"SalesChannelName": "A", "SalesChannelAddress": "B<br />C"},
            "holidayHoursMap": "x~y"}]})")
                                                      .value;
        // Taking the first entry without a check is allowed only because this document is known to
        // have one.
        fresh = StoreDirectory::storeFromEntry(*StoreDirectory::storeEntries(document).begin(), "en-GB");
    }
    // Set before any other text has been read. The formatting that the next reads set off must
    // fill in the remaining texts without bringing the old title "A" back.
    fresh->setTitle("Renamed");
    EXPECT_EQ(fresh->title(), "Renamed");
    EXPECT_EQ(fresh->subtitle(), "B\nC");
    EXPECT_EQ(fresh->holidayOpeningTimes(), "x, y");
    // The entry has no openingHoursMap, so the late formatting must leave the hours absent and not
    // make them an empty text.
    EXPECT_EQ(fresh->openingTimes(), std::nullopt);
}

}  // namespace
}  // namespace zelk
