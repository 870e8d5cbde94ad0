// SPDX-License-Identifier: GPL-3.0-or-later
#include "demoshop/StoreDirectory.h"

#include <cstdio>

#include "demoshop/GzipEncoding.h"

namespace zelk::demoshop {

namespace {

using Json = nlohmann::ordered_json;

// Turns a parsed stores document into a list of stores, and that list into the JSON text served
// for one locale. Loading checks the input and either keeps the stores as read or multiplies the
// complete ones into a larger directory. Rendering varies the shape of an entry by the store's
// index in the list and by its quirks, so list order matters to the output. The mutex covers the
// cache of rendered texts alone, so stores and holiday plans have to be filled in before the
// directory is shared between threads.
std::string text(const Json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Writes exactly five decimals, so 48.2 becomes "48.20000".
std::string decimal(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.5f", value);
    return buffer;
}

// On a refusal the reason goes into error, with the entry's zero-based position. Phone and eves
// may be missing or of another type and then read as empty; country and name may not.
std::optional<StoreDirectory::Store> readStore(const Json& entry, std::size_t position, std::string& error) {
    std::string where = "stores.json store " + std::to_string(position);
    // Each contains check has to come before the lookup it guards, because operator[] on a
    // constant JSON object must not be given a missing key. The size check does the same for
    // hours[0] to hours[2] below.
    if (!entry.is_object() || !entry.contains("lat") || !entry["lat"].is_number() || !entry.contains("lon") ||
        !entry["lon"].is_number() || !entry.contains("hours") || !entry["hours"].is_array() ||
        entry["hours"].size() != 3 || !entry.contains("address") || !entry["address"].is_array()) {
        error = where + ": needs lat, lon, address and three hours";
        return std::nullopt;
    }
    StoreDirectory::Store store;
    store.country = text(entry, "country");
    store.name = text(entry, "name");
    store.phone = text(entry, "phone");
    store.eves = text(entry, "eves");
    if (store.country.empty() || store.name.empty()) {
        error = where + ": needs country and name";
        return std::nullopt;
    }
    // The position counts through the whole list, not per country: country "AT" at position 3
    // gives "AT1003". Inserting or moving an entry therefore changes the ids after it.
    store.id = store.country + std::to_string(1000 + position);
    store.latitude = entry["lat"].get<double>();
    store.longitude = entry["lon"].get<double>();
    // Lines that are not texts are skipped rather than refused, so the address can end up empty.
    for (const auto& line : entry["address"]) {
        if (line.is_string()) {
            store.address.push_back(line.get<std::string>());
        }
    }
    const Json& hours = entry["hours"];
    if (!hours[0].is_string() || !hours[1].is_string() || !hours[2].is_string()) {
        error = where + ": hours must be texts";
        return std::nullopt;
    }
    store.weekdays = hours[0].get<std::string>();
    store.saturday = hours[1].get<std::string>();
    store.sunday = hours[2].get<std::string>();
    // A split of any other form is ignored without an error, and the weekdays text then applies to
    // Monday through Friday.
    if (auto split = entry.find("split"); split != entry.end() && split->is_array() && split->size() == 2 &&
                                          (*split)[0].is_string() && (*split)[1].is_string()) {
        store.split = std::pair((*split)[0].get<std::string>(), (*split)[1].get<std::string>());
    }
    // Names are kept without a check against a known list. Even one that changes nothing in the
    // document keeps the store from serving as a pattern for generated stores.
    if (auto quirks = entry.find("quirks"); quirks != entry.end() && quirks->is_array()) {
        for (const auto& quirk : *quirks) {
            if (quirk.is_string()) {
                store.quirks.insert(quirk.get<std::string>());
            }
        }
    }
    return store;
}

// A fixed sequence (a linear congruential generator) so that a generated directory is the same on
// every run.
class Sequence {
  public:
    // The multiplication wraps modulo 2^64, which unsigned arithmetic defines. Dropping the low 11
    // bits leaves 53, as many as a double holds exactly, so the result is at least 0 and always
    // below 1.
    double next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) / static_cast<double>(1ULL << 53);
    }

  private:
    unsigned long long state_ = 20240607ULL;
};

}  // namespace

std::unique_ptr<StoreDirectory> StoreDirectory::load(const Json& document, std::size_t generatedCount,
                                                     std::string& error) {
    if (!document.is_object() || !document.contains("stores") || !document["stores"].is_array()) {
        error = "stores.json: needs \"stores\"";
        return nullptr;
    }
    auto directory = std::make_unique<StoreDirectory>();
    // Plans are optional, and malformed entries are skipped. They are also read for a generated
    // directory, whose stores keep the country of the town they are copied from.
    if (auto plans = document.find("holidayPlans"); plans != document.end() && plans->is_object()) {
        for (const auto& [country, entries] : plans->items()) {
            for (const auto& entry : entries) {
                if (entry.is_array() && entry.size() == 2 && entry[0].is_string() && entry[1].is_string()) {
                    directory->holidayPlans_[country].emplace_back(entry[0].get<std::string>(),
                                                                   entry[1].get<std::string>());
                }
            }
        }
    }
    std::size_t position = 0;
    std::vector<Store> stores;
    for (const auto& entry : document["stores"]) {
        // One bad store fails the whole load; readStore has already set the error.
        auto store = readStore(entry, position++, error);
        if (!store) {
            return nullptr;
        }
        stores.push_back(std::move(*store));
    }
    if (generatedCount == 0) {
        directory->stores_ = std::move(stores);
        return directory;
    }
    // These pointers lead into the local list, which must not grow or be moved from while they are
    // in use.
    std::vector<const Store*> towns;
    for (const auto& store : stores) {
        if (store.quirks.empty()) {
            towns.push_back(&store);
        }
    }
    if (towns.empty()) {
        error = "stores.json: no complete store to generate from";
        return nullptr;
    }
    Sequence sequence;
    for (std::size_t i = 0; i < generatedCount; ++i) {
        // The towns are taken in turn. With 3 towns, i = 7 copies towns[1], gets an id ending in
        // 100007 and, as 7 / 3 + 1 is 3, the name suffix " 3".
        Store store = *towns[i % towns.size()];
        store.id = store.country + std::to_string(100000 + i);
        store.name += " " + std::to_string(i / towns.size() + 1);
        // Shifts by -0.25 up to 0.25 degrees of latitude, and below by -0.4 up to 0.4 of
        // longitude. The two draws share one sequence, so swapping or adding a draw moves every
        // generated store.
        store.latitude += (sequence.next() - 0.5) * 0.5;
        store.longitude += (sequence.next() - 0.5) * 0.8;
        directory->stores_.push_back(std::move(store));
    }
    return directory;
}

// Returns a reference to one of its arguments' strings, so both must outlive the result.
const std::string& StoreDirectory::hoursText(const std::string& hours, const LocaleTexts& texts) const {
    return hours == "closed" ? texts.closed : hours;
}

// The position must be the store's index in the list, as buildDocument passes it; another value
// can give a row order that differs from the document.
std::vector<std::pair<std::string, std::string>> StoreDirectory::openingHours(
    const Store& store, std::size_t position, const LocaleTexts& texts) const {
    auto label = [&](const char* key) { return texts.dayLabels.at(key); };
    std::vector<std::pair<std::string, std::string>> weekdays;
    if (store.split) {
        weekdays = {{label("monThu"), store.split->first}, {label("fri"), store.split->second}};
    } else {
        weekdays = {{label("monFri"), store.weekdays}};
    }
    std::vector<std::pair<std::string, std::string>> rows;
    std::pair<std::string, std::string> saturday{label("sat"), store.saturday};
    // Some entries list Saturday first, as real directories do; the app sorts by weekday.
    if (position % 4 == 2) {
        rows.push_back(saturday);
        rows.insert(rows.end(), weekdays.begin(), weekdays.end());
    } else {
        rows = weekdays;
        rows.push_back(saturday);
    }
    rows.emplace_back(label("sun"), store.sunday);
    if (!store.eves.empty()) {
        rows.emplace_back(texts.holidayEves, store.eves);
    }
    // Translating last covers the split hours and the eves as well. Hours other than "closed" are
    // assigned to themselves, which is harmless.
    for (auto& row : rows) {
        row.second = hoursText(row.second, texts);
    }
    return rows;
}

// A country without a plan gives an empty text. A holiday the locale has no name for appears under
// its key from the plan.
std::string StoreDirectory::holidayHours(const Store& store, const LocaleTexts& texts) const {
    std::string out;
    auto plan = holidayPlans_.find(store.country);
    if (plan == holidayPlans_.end()) {
        return out;
    }
    for (const auto& [holiday, hours] : plan->second) {
        auto name = texts.holidays.find(holiday);
        // After the first entry the text holds at least "~", so this test is reliable even when a
        // name and its hours are empty.
        if (!out.empty()) {
            out += "|";
        }
        out += (name != texts.holidays.end() ? name->second : holiday) + "~" + hoursText(hours, texts);
    }
    return out;
}

std::string StoreDirectory::buildDocument(const LocaleTexts& texts) const {
    Json details = Json::array();
    for (std::size_t position = 0; position < stores_.size(); ++position) {
        const Store& store = stores_[position];
        Json entry = {{"storeId", store.id}};
        if (!store.quirks.count("noLocation")) {
            Json gps;
            // A third of the entries give their coordinates as texts, as some directories do.
            if (store.quirks.count("leadingBlank")) {
                // This quirk takes precedence over the position rule below.
                gps = {{"decimalLatitude", " " + decimal(store.latitude)},
                       {"decimalLongitude", " " + decimal(store.longitude)}};
            } else if (position % 3 == 1) {
                gps = {{"decimalLatitude", decimal(store.latitude)},
                       {"decimalLongitude", decimal(store.longitude)}};
            } else {
                gps = {{"decimalLatitude", store.latitude}, {"decimalLongitude", store.longitude}};
            }
            // The country code sits beside the coordinates, so "noLocation" drops it too.
            entry["storesLocation"] = {{"gps", gps}, {"countryCode", store.country}};
        }
        if (!store.quirks.count("noAddressInformation")) {
            std::string address;
            for (const auto& line : store.address) {
                // The separator depends on the text so far, not on the line number: "A", "B" give
                // "A<br />B", while an empty first line leaves no trace.
                address += (address.empty() ? "" : "<br />") + line;
            }
            entry["addressInformationMap"] = {{"SalesChannelName", store.name},
                                              {"SalesChannelAddress", address}};
        }
        if (!store.quirks.count("noOpeningHours")) {
            Json hours = Json::object();
            for (const auto& [day, time] : openingHours(store, position, texts)) {
                // The ordered JSON type keeps insertion order, which is what carries the row order
                // into the document.
                hours[day] = time;
            }
            entry["openingHoursMap"] = hours;
        }
        // "phoneAsText" wins when a store also has "noPhone".
        if (store.quirks.count("phoneAsText")) {
            entry["phoneTypeMap"] = store.phone;
        } else if (!store.quirks.count("noPhone")) {
            entry["phoneTypeMap"] = {{"storePhoneNumber", store.phone}};
        }
        if (!store.quirks.count("noHolidayHours")) {
            entry["holidayHoursMap"] = holidayHours(store, texts);
        }
        details.push_back(std::move(entry));
    }
    Json document = {{"storeDetails", std::move(details)}};
    // Bytes that are not valid UTF-8 are replaced, where the default handler would throw.
    return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The lock is held while building and compressing, so simultaneous first requests wait instead of
// repeating the work. The returned reference outlives the lock because map entries stay in place
// and none is erased or changed.
const std::string& StoreDirectory::document(const LocaleTexts& texts, bool gzipped) const {
    std::lock_guard lock(mutex_);
    auto key = std::pair(texts.code, gzipped);
    auto found = documents_.find(key);
    if (found != documents_.end()) {
        return found->second;
    }
    // A gzip request also leaves the plain text in the cache, ready for later plain requests.
    auto plain = documents_.find(std::pair(texts.code, false));
    if (plain == documents_.end()) {
        plain = documents_.emplace(std::pair(texts.code, false), buildDocument(texts)).first;
    }
    if (!gzipped) {
        return plain->second;
    }
    return documents_.emplace(key, GzipEncoding::compress(plain->second)).first->second;
}

}  // namespace zelk::demoshop
