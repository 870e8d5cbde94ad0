// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "storelocator/KeyedArchive.h"
#include "storelocator/ZelkStore.h"

namespace zelk {
namespace {

// Checks that a store record survives encoding into a keyed archive and reading back, and that
// damaged bytes give no record. The round trips send a ZelkStore through archived(), which encodes
// and serialises it, then through unarchived(), which parses and decodes it. Where the two reading
// steps must be told apart, a test calls KeyedArchive::fromData itself. Fixtures are read as raw
// bytes, and a file that cannot be opened gives an empty string, so it fails the null check of its
// test.
std::string readFixture(const std::string& name) {
    std::ifstream file(std::string(ZELK_TEST_DATA_DIR) + "/stores/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::string archived(const ZelkStore& store, KeyedArchive::Format format = KeyedArchive::Format::Binary) {
    KeyedArchive coder;
    store.encodeWithCoder(coder);
    return coder.data(format);
}

// Null stands for two failures: bytes that are no archive, and an archive the record refuses.
std::shared_ptr<ZelkStore> unarchived(const std::string& bytes) {
    auto coder = KeyedArchive::fromData(bytes);
    return coder ? ZelkStore::initWithCoder(*coder) : nullptr;
}

// EXPECT rather than ASSERT, so one run reports every differing field. A field added to the record
// has to be added here too, or its loss in the archive goes unnoticed.
void expectSameContents(const ZelkStore& actual, const ZelkStore& expected) {
    EXPECT_EQ(actual.coordinate(), expected.coordinate());
    EXPECT_EQ(actual.subtitle(), expected.subtitle());
    EXPECT_EQ(actual.title(), expected.title());
    EXPECT_EQ(actual.address(), expected.address());
    EXPECT_EQ(actual.telephone(), expected.telephone());
    EXPECT_EQ(actual.openingTimes(), expected.openingTimes());
    EXPECT_EQ(actual.openingTimesDays(), expected.openingTimesDays());
    EXPECT_EQ(actual.holidayOpeningTimes(), expected.holidayOpeningTimes());
}

TEST(StoreRecordTest, FilledRecordReadsBackFromBothContainers) {
    ZelkStore store;
    // The many decimals show up a writer that rounds, say to 59.332612.
    store.setCoordinate({59.332612345678901, -18.064912345678901});
    store.setSubtitle("Kungsgatan 12\n111 43 Stockholm");
    store.setTitle("Zelk Kungsgatan");
    store.setAddress("Kungsgatan 12\n111 43 Stockholm");
    store.setTelephone("+46 8 123 45 67");
    store.setOpeningTimes("10-19\n10-16\n11-16");
    store.setOpeningTimesDays("M\u00e5-Fr\nL\u00f6\nS\u00f6");
    store.setHolidayOpeningTimes("24/12, St\u00e4ngt\n31/12, 10-15");

    for (auto format : {KeyedArchive::Format::Binary, KeyedArchive::Format::Xml}) {
        const std::string bytes = archived(store, format);
        auto back = unarchived(bytes);
        ASSERT_NE(back, nullptr);
        expectSameContents(*back, store);
        // The record read back is an object of its own, not the encoded one handed out again.
        EXPECT_NE(back.get(), &store);
    }
    // A binary property list starts with these eight bytes. The loop above would pass even if the
    // format argument were ignored.
    EXPECT_EQ(archived(store).substr(0, 8), "bplist00");
}

TEST(StoreRecordTest, NeverFilledRecordReadsBackAtTheOriginWithNoTexts) {
    const ZelkStore empty;
    auto coder = KeyedArchive::fromData(archived(empty));
    ASSERT_TRUE(coder);
    // Absent texts are written as absent, not as empty strings.
    EXPECT_FALSE(coder->containsValueForKey("title"));
    EXPECT_TRUE(coder->containsValueForKey("coordLat"));
    auto back = ZelkStore::initWithCoder(*coder);
    ASSERT_NE(back, nullptr);
    expectSameContents(*back, empty);
    // The comparison above would also pass if both titles were present and equal, so absence is
    // checked by itself.
    EXPECT_FALSE(back->title().has_value());
}

TEST(StoreRecordTest, EmptyTextStaysPresent) {
    ZelkStore store;
    store.setOpeningTimes("");
    auto back = unarchived(archived(store));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->openingTimes(), std::optional<std::string>(""));
}

TEST(StoreRecordTest, ArchiveWithoutLongitudeGivesLongitudeZero) {
    auto back = unarchived(readFixture("store-without-coordLong.plist"));
    ASSERT_NE(back, nullptr);
    // A missing number reads as zero and the rest of the record is kept, whereas a value of the
    // wrong kind, as in the next test, costs the whole record.
    EXPECT_EQ(back->coordinate(), (Coordinate{59.3293, 0}));
    EXPECT_EQ(back->title(), std::optional<std::string>("Zelk Kungsgatan"));
    EXPECT_EQ(back->openingTimesDays(), std::optional<std::string>("M\u00e5-Fr\nL\u00f6"));
    EXPECT_FALSE(back->subtitle().has_value());
}

TEST(StoreRecordTest, DamagedArchiveGivesNoRecord) {
    ZelkStore store;
    store.setTitle("Zelk Kungsgatan");
    const std::string good = archived(store);
    // Half of a binary list lacks the trailer at its end, through which a reader finds the
    // objects.
    const std::string cases[] = {
        "",
        "not a property list at all",
        good.substr(0, good.size() / 2),
        // A property list whose root is no dictionary.
        R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><array><real>1</real></array></plist>)",
        // The right keys with the wrong kinds.
        R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
        R"(<key>coordLat</key><string>59.3</string></dict></plist>)",
        R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
        R"(<key>coordLat</key><real>59.3</real><key>title</key><real>1</real></dict></plist>)",
    };
    for (const std::string& bytes : cases) {
        EXPECT_EQ(unarchived(bytes), nullptr) << bytes;
    }
    // A binary list takes the bytes of a text or key as they are: bytes that are no UTF-8 make the archive
    // damaged, as written back it would not read again (found by the keyed-archive fuzzer).
    auto patched = [&good](const std::string& from, const std::string& to) {
        std::string bytes = good;
        bytes.replace(bytes.find(from), from.size(), to);
        return bytes;
    };
    for (const std::string& bytes : {patched("Kungsgatan", "Kungsgat\xe5n"), patched("title", "t\xeftle")}) {
        EXPECT_FALSE(KeyedArchive::fromData(bytes).has_value());
    }
    // The counter-check: a patch of the same length in plain ASCII is accepted.
    EXPECT_TRUE(KeyedArchive::fromData(patched("Kungsgatan", "Kungsgatin")).has_value());
}

}  // namespace
}  // namespace zelk
