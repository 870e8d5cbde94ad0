#include "storelocator/ZelkStore.h"

namespace zelk {

namespace {

constexpr const char* kCoordLat = "coordLat";
constexpr const char* kCoordLong = "coordLong";
constexpr const char* kSubtitle = "subtitle";
constexpr const char* kTitle = "title";
constexpr const char* kAddress = "address";
constexpr const char* kTelephone = "telephone";
constexpr const char* kOpeningTimesDays = "openingTimesDays";
constexpr const char* kOpeningTimes = "openingTimes";
constexpr const char* kHolidayOpeningTimes = "holidayOpeningTimes";

}  // namespace

void ZelkStore::encodeWithCoder(KeyedArchive& coder) const {
    coder.encodeDoubleForKey(coordinate_.latitude, kCoordLat);
    coder.encodeDoubleForKey(coordinate_.longitude, kCoordLong);
    coder.encodeObjectForKey(subtitle_, kSubtitle);
    coder.encodeObjectForKey(title_, kTitle);
    coder.encodeObjectForKey(address_, kAddress);
    coder.encodeObjectForKey(telephone_, kTelephone);
    coder.encodeObjectForKey(openingTimesDays_, kOpeningTimesDays);
    coder.encodeObjectForKey(openingTimes_, kOpeningTimes);
    coder.encodeObjectForKey(holidayOpeningTimes_, kHolidayOpeningTimes);
}

std::shared_ptr<ZelkStore> ZelkStore::initWithCoder(const KeyedArchive& coder) {
    auto store = std::make_shared<ZelkStore>();
    store->setCoordinate(
        Coordinate{coder.decodeDoubleForKey(kCoordLat), coder.decodeDoubleForKey(kCoordLong)});
    store->setSubtitle(coder.decodeObjectForKey(kSubtitle));
    store->setTitle(coder.decodeObjectForKey(kTitle));
    store->setAddress(coder.decodeObjectForKey(kAddress));
    store->setTelephone(coder.decodeObjectForKey(kTelephone));
    store->setOpeningTimesDays(coder.decodeObjectForKey(kOpeningTimesDays));
    store->setOpeningTimes(coder.decodeObjectForKey(kOpeningTimes));
    store->setHolidayOpeningTimes(coder.decodeObjectForKey(kHolidayOpeningTimes));
    if (coder.decodingFailed()) {
        return nullptr;
    }
    return store;
}

}  // namespace zelk
