#include "platform/JsonValue.h"

#include <bit>
#include <cstring>

namespace zelk {

namespace {

struct Node {
    JsonValue::Type type = JsonValue::Type::Null;
    std::uint32_t count = 0;    // elements of an array, members of an object, bytes of a string
    std::uint32_t end = 0;      // index just past this node's subtree
    std::uint64_t payload = 0;  // number bits, boolean, or a string's offset into the character buffer
};

}  // namespace

// Nodes in pre-order: a container is followed by its subtree; an object's subtree alternates a name node
// (a string) and the member's value.
class JsonDocument {
  public:
    std::vector<Node> nodes;
    std::string chars;

    std::uint32_t after(std::uint32_t index) const { return nodes[index].end; }
    std::string_view text(std::uint32_t index) const {
        const Node& node = nodes[index];
        return std::string_view(chars.data() + node.payload, node.count);
    }
};

namespace {

const std::shared_ptr<const JsonDocument>& nullDocument() {
    static const std::shared_ptr<const JsonDocument> document = [] {
        auto doc = std::make_shared<JsonDocument>();
        doc->nodes.push_back(Node{JsonValue::Type::Null, 0, 1, 0});
        return doc;
    }();
    return document;
}

}  // namespace

JsonValue::JsonValue() : document_(nullDocument()), index_(0) {}

JsonValue::JsonValue(std::shared_ptr<const JsonDocument> document, std::uint32_t index)
    : document_(std::move(document)), index_(index) {}

JsonValue JsonValue::boolean(bool value) {
    JsonDocumentBuilder builder(1, 0);
    builder.addBool(value);
    return builder.finish();
}

JsonValue JsonValue::number(double value) {
    JsonDocumentBuilder builder(1, 0);
    builder.addNumber(value);
    return builder.finish();
}

JsonValue JsonValue::string(std::string_view value) {
    JsonDocumentBuilder builder(1, value.size());
    builder.addString(value);
    return builder.finish();
}

JsonValue JsonValue::array(const std::vector<JsonValue>& elements) {
    JsonDocumentBuilder builder;
    builder.beginArray();
    for (const JsonValue& element : elements) {
        builder.addValue(element);
    }
    builder.endArray();
    return builder.finish();
}

JsonValue JsonValue::object(const std::vector<std::pair<std::string, JsonValue>>& members) {
    JsonDocumentBuilder builder;
    builder.beginObject();
    for (const auto& [name, value] : members) {
        builder.key(name);
        builder.addValue(value);
    }
    builder.endObject();
    return builder.finish();
}

JsonValue::Type JsonValue::type() const {
    return document_->nodes[index_].type;
}

std::optional<bool> JsonValue::asBool() const {
    const Node& node = document_->nodes[index_];
    if (node.type != Type::Bool) {
        return std::nullopt;
    }
    return node.payload != 0;
}

std::optional<double> JsonValue::asNumber() const {
    const Node& node = document_->nodes[index_];
    if (node.type != Type::Number) {
        return std::nullopt;
    }
    return std::bit_cast<double>(node.payload);
}

std::optional<std::string_view> JsonValue::asStringView() const {
    if (document_->nodes[index_].type != Type::String) {
        return std::nullopt;
    }
    return document_->text(index_);
}

std::optional<std::string> JsonValue::asString() const {
    auto view = asStringView();
    if (!view) {
        return std::nullopt;
    }
    return std::string(*view);
}

std::size_t JsonValue::size() const {
    const Node& node = document_->nodes[index_];
    return node.type == Type::Array || node.type == Type::Object ? node.count : 0;
}

JsonValue::Range<JsonValue::ElementIterator> JsonValue::elements() const {
    if (type() != Type::Array) {
        return {ElementIterator(document_, 0), ElementIterator(document_, 0)};
    }
    return {ElementIterator(document_, index_ + 1), ElementIterator(document_, document_->after(index_))};
}

JsonValue::Range<JsonValue::MemberIterator> JsonValue::members() const {
    if (type() != Type::Object) {
        return {MemberIterator(document_, 0), MemberIterator(document_, 0)};
    }
    return {MemberIterator(document_, index_ + 1), MemberIterator(document_, document_->after(index_))};
}

std::optional<JsonValue> JsonValue::element(std::size_t index) const {
    std::size_t position = 0;
    for (JsonValue element : elements()) {
        if (position++ == index) {
            return element;
        }
    }
    return std::nullopt;
}

std::optional<JsonValue> JsonValue::member(std::string_view name) const {
    if (type() != Type::Object) {
        return std::nullopt;
    }
    const std::uint32_t end = document_->after(index_);
    for (std::uint32_t at = index_ + 1; at < end; at = document_->after(at + 1)) {
        if (document_->text(at) == name) {
            return JsonValue(document_, at + 1);
        }
    }
    return std::nullopt;
}

std::optional<std::string> JsonValue::stringMember(std::string_view name) const {
    auto value = member(name);
    if (!value) {
        return std::nullopt;
    }
    return value->asString();
}

bool JsonValue::operator==(const JsonValue& other) const {
    if (document_ == other.document_ && index_ == other.index_) {
        return true;
    }
    if (type() != other.type()) {
        return false;
    }
    switch (type()) {
        case Type::Null:
            return true;
        case Type::Bool:
            return asBool() == other.asBool();
        case Type::Number:
            return asNumber() == other.asNumber();
        case Type::String:
            return asStringView() == other.asStringView();
        case Type::Array: {
            if (size() != other.size()) {
                return false;
            }
            auto mine = elements();
            auto theirs = other.elements();
            for (auto a = mine.begin(), b = theirs.begin(); a != mine.end(); ++a, ++b) {
                if (*a != *b) {
                    return false;
                }
            }
            return true;
        }
        case Type::Object: {
            if (size() != other.size()) {
                return false;
            }
            auto mine = members();
            auto theirs = other.members();
            for (auto a = mine.begin(), b = theirs.begin(); a != mine.end(); ++a, ++b) {
                Member x = *a;
                Member y = *b;
                if (x.name != y.name || x.value != y.value) {
                    return false;
                }
            }
            return true;
        }
    }
    return false;
}

JsonValue JsonValue::ElementIterator::operator*() const {
    return JsonValue(document_, index_);
}

JsonValue::ElementIterator& JsonValue::ElementIterator::operator++() {
    index_ = document_->after(index_);
    return *this;
}

JsonValue::Member JsonValue::MemberIterator::operator*() const {
    return Member{document_->text(index_), JsonValue(document_, index_ + 1)};
}

JsonValue::MemberIterator& JsonValue::MemberIterator::operator++() {
    index_ = document_->after(index_ + 1);
    return *this;
}

JsonDocumentBuilder::JsonDocumentBuilder(std::size_t expectedNodes, std::size_t expectedChars)
    : document_(std::make_shared<JsonDocument>()) {
    document_->nodes.reserve(expectedNodes);
    document_->chars.reserve(expectedChars);
}

JsonDocumentBuilder::~JsonDocumentBuilder() = default;

namespace {

std::uint32_t push(JsonDocument& document, Node node) {
    const auto index = static_cast<std::uint32_t>(document.nodes.size());
    node.end = index + 1;
    document.nodes.push_back(node);
    return index;
}

void countChild(JsonDocument& document, const std::vector<std::uint32_t>& open, bool isKey) {
    if (open.empty()) {
        return;
    }
    Node& parent = document.nodes[open.back()];
    // An object counts its members by their names, an array its elements.
    if (parent.type == JsonValue::Type::Array || isKey) {
        ++parent.count;
    }
}

}  // namespace

void JsonDocumentBuilder::addNull() {
    countChild(*document_, openContainers_, false);
    push(*document_, Node{JsonValue::Type::Null, 0, 0, 0});
}

void JsonDocumentBuilder::addBool(bool value) {
    countChild(*document_, openContainers_, false);
    push(*document_, Node{JsonValue::Type::Bool, 0, 0, value ? 1u : 0u});
}

void JsonDocumentBuilder::addNumber(double value) {
    countChild(*document_, openContainers_, false);
    push(*document_, Node{JsonValue::Type::Number, 0, 0, std::bit_cast<std::uint64_t>(value)});
}

void JsonDocumentBuilder::addString(std::string_view value) {
    countChild(*document_, openContainers_, false);
    const std::uint64_t offset = document_->chars.size();
    document_->chars.append(value);
    push(*document_, Node{JsonValue::Type::String, static_cast<std::uint32_t>(value.size()), 0, offset});
}

void JsonDocumentBuilder::key(std::string_view name) {
    countChild(*document_, openContainers_, true);
    const std::uint64_t offset = document_->chars.size();
    document_->chars.append(name);
    push(*document_, Node{JsonValue::Type::String, static_cast<std::uint32_t>(name.size()), 0, offset});
}

void JsonDocumentBuilder::beginArray() {
    countChild(*document_, openContainers_, false);
    openContainers_.push_back(push(*document_, Node{JsonValue::Type::Array, 0, 0, 0}));
}

void JsonDocumentBuilder::beginObject() {
    countChild(*document_, openContainers_, false);
    openContainers_.push_back(push(*document_, Node{JsonValue::Type::Object, 0, 0, 0}));
}

void JsonDocumentBuilder::endArray() {
    document_->nodes[openContainers_.back()].end = static_cast<std::uint32_t>(document_->nodes.size());
    openContainers_.pop_back();
}

void JsonDocumentBuilder::endObject() {
    endArray();
}

void JsonDocumentBuilder::addValue(const JsonValue& value) {
    switch (value.type()) {
        case JsonValue::Type::Null:
            addNull();
            return;
        case JsonValue::Type::Bool:
            addBool(*value.asBool());
            return;
        case JsonValue::Type::Number:
            addNumber(*value.asNumber());
            return;
        case JsonValue::Type::String:
            addString(*value.asStringView());
            return;
        case JsonValue::Type::Array:
            beginArray();
            for (JsonValue element : value.elements()) {
                addValue(element);
            }
            endArray();
            return;
        case JsonValue::Type::Object:
            beginObject();
            for (JsonValue::Member member : value.members()) {
                key(member.name);
                addValue(member.value);
            }
            endObject();
            return;
    }
}

JsonValue JsonDocumentBuilder::finish() {
    if (document_->nodes.empty() || !openContainers_.empty()) {
        return JsonValue();
    }
    std::shared_ptr<const JsonDocument> done = std::move(document_);
    document_ = std::make_shared<JsonDocument>();
    return JsonValue(std::move(done), 0);
}

}  // namespace zelk
