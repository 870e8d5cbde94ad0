#include "platform/simdjson/SimdJsonReader.h"

#include <simdjson.h>

namespace zelk {

struct SimdJsonReader::Parser {
    simdjson::dom::parser parser;
};

namespace {

void copyInto(JsonDocumentBuilder& builder, simdjson::dom::element element) {
    using simdjson::dom::element_type;
    switch (element.type()) {
        case element_type::ARRAY:
            builder.beginArray();
            for (simdjson::dom::element child : simdjson::dom::array(element)) {
                copyInto(builder, child);
            }
            builder.endArray();
            return;
        case element_type::OBJECT:
            builder.beginObject();
            for (simdjson::dom::key_value_pair member : simdjson::dom::object(element)) {
                builder.key(member.key);
                copyInto(builder, member.value);
            }
            builder.endObject();
            return;
        case element_type::STRING:
            builder.addString(std::string_view(element));
            return;
        case element_type::INT64:
            builder.addNumber(static_cast<double>(int64_t(element)));
            return;
        case element_type::UINT64:
            builder.addNumber(static_cast<double>(uint64_t(element)));
            return;
        case element_type::DOUBLE:
            builder.addNumber(double(element));
            return;
        case element_type::BOOL:
            builder.addBool(bool(element));
            return;
        case element_type::NULL_VALUE:
            builder.addNull();
            return;
    }
}

}  // namespace

SimdJsonReader::SimdJsonReader() : parser_(std::make_unique<Parser>()) {}

SimdJsonReader::~SimdJsonReader() = default;

JsonParseResult SimdJsonReader::parse(std::string_view bytes) const {
    simdjson::dom::parser& parser = parser_->parser;
    // simdjson's depth counts the outermost level too: N allows N-1 levels of nesting.
    if (parser.capacity() < bytes.size() || parser.max_depth() != JsonReader::kMaximumDepth + 1) {
        if (auto error = parser.allocate(std::max<std::size_t>(bytes.size(), 4096), kMaximumDepth + 1)) {
            return {std::nullopt, simdjson::error_message(error)};
        }
    }
    simdjson::dom::element root;
    if (auto error = parser.parse(bytes.data(), bytes.size()).get(root)) {
        return {std::nullopt, simdjson::error_message(error)};
    }
    if (!root.is_array() && !root.is_object()) {
        return {std::nullopt, "The outermost value is neither an object nor an array."};
    }
    JsonDocumentBuilder builder(bytes.size() / 6 + 1, bytes.size() / 2 + 1);
    copyInto(builder, root);
    return {builder.finish(), {}};
}

}  // namespace zelk
