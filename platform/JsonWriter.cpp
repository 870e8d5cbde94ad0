// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/JsonWriter.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_set>

namespace zelk {

namespace {

nlohmann::ordered_json toJson(const JsonValue& value) {
    switch (value.type()) {
        case JsonValue::Type::Null:
            return nullptr;
        case JsonValue::Type::Bool:
            return *value.asBool();
        case JsonValue::Type::Number: {
            // A number is written in the form it was read in, so that what is stored reads back as it was:
            // integers beyond 2^53 keep every digit and -0.0 keeps its sign.
            const JsonView view = value.view();
            const std::uint64_t bits = view.document()->word(view.index() + 1);
            switch (view.document()->kind(view.index())) {
                case 'l':
                    return std::bit_cast<std::int64_t>(bits);
                case 'u':
                    return bits;
                default:
                    break;
            }
            const double number = std::bit_cast<double>(bits);
            if (!std::isfinite(number)) {
                return nullptr;
            }
            // A whole number made in the code (a count) is written without a fraction; -0.0 keeps it.
            const bool negativeZero = number == 0 && std::signbit(number);
            if (std::trunc(number) == number && std::fabs(number) < 9007199254740992.0 && !negativeZero) {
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
            // The ordered object looks a name up by walking all its members, so a look per member would
            // make writing the user defaults grow with the square of the locales stored: the names seen are
            // kept in a hash set, and members go straight onto the end of the object's list.
            auto& members = static_cast<nlohmann::ordered_json::object_t::Container&>(
                object.get_ref<nlohmann::ordered_json::object_t&>());
            std::unordered_set<std::string_view> seen;
            for (JsonValue::Member member : value.members()) {
                // Later duplicates are dropped: readers take the first member of a name.
                if (seen.insert(member.name).second) {
                    members.emplace_back(std::string(member.name), toJson(member.value));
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
