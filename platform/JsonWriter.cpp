#include "platform/JsonWriter.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace zelk {

namespace {

nlohmann::ordered_json toJson(const JsonValue& value) {
    switch (value.type()) {
        case JsonValue::Type::Null:
            return nullptr;
        case JsonValue::Type::Bool:
            return *value.asBool();
        case JsonValue::Type::Number: {
            const double number = *value.asNumber();
            if (!std::isfinite(number)) {
                return nullptr;
            }
            if (std::trunc(number) == number && std::fabs(number) < 9007199254740992.0) {
                return static_cast<std::int64_t>(number);
            }
            return number;
        }
        case JsonValue::Type::String:
            return std::string(*value.asStringView());
        case JsonValue::Type::Array: {
            auto array = nlohmann::ordered_json::array();
            for (JsonValue element : value.elements()) {
                array.push_back(toJson(element));
            }
            return array;
        }
        case JsonValue::Type::Object: {
            auto object = nlohmann::ordered_json::object();
            for (JsonValue::Member member : value.members()) {
                // Later duplicates are dropped: readers take the first member of a name.
                if (!object.contains(member.name)) {
                    object[std::string(member.name)] = toJson(member.value);
                }
            }
            return object;
        }
    }
    return nullptr;
}

}  // namespace

std::string JsonWriter::write(const JsonValue& value, bool pretty) {
    // Invalid UTF-8 in a text is replaced rather than failing the whole document.
    return toJson(value).dump(pretty ? 2 : -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace zelk
