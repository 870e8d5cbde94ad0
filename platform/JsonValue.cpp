// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/JsonValue.h"

#include <bit>

namespace zelk {

namespace {

// Builds JSON tapes and reads, copies and compares the values on them. JsonDocumentBuilder appends
// words and texts in document order, and finish() moves both buffers into an immutable
// BuiltJsonDocument. A JsonValue is then a position in such a shared document; its lookups work
// through a JsonView and pair the index found with the same document. The builder's calls must
// nest properly: containers are closed innermost first, and key() comes before each value in an
// object. An opening word is complete only once close() has filled in its end and count.
std::uint64_t makeWord(char kind, std::uint64_t payload) {
    return (static_cast<std::uint64_t>(static_cast<unsigned char>(kind)) << 56) |
           (payload & JsonDocument::kPayloadMask);
}

// A document made by JsonDocumentBuilder, owning the builder's buffers.
class BuiltJsonDocument final : public JsonDocument {
  public:
    BuiltJsonDocument(std::vector<std::uint64_t> words, std::string chars)
        : words_(std::move(words)), chars_(std::move(chars)) {
        // The pointers are taken from the members after the move, since moving a short string can
        // change where its characters lie. Neither buffer may change afterwards.
        setStorage(words_.data(), chars_.data());
    }

  private:
    std::vector<std::uint64_t> words_;
    std::string chars_;
};

const std::shared_ptr<const JsonDocument>& nullDocument() {
    // The smallest tape: a root word naming index 2 as the last word, the null at index 1, and the
    // closing root word. It is made once and shared, so a default JsonValue builds no document.
    static const std::shared_ptr<const JsonDocument> document = std::make_shared<BuiltJsonDocument>(
        std::vector<std::uint64_t>{makeWord('r', 2), makeWord('n', 0), makeWord('r', 0)}, std::string());
    return document;
}

}  // namespace

std::optional<bool> JsonView::asBool() const {
    switch (document_->kind(index_)) {
        case 't':
            return true;
        case 'f':
            return false;
        default:
            return std::nullopt;
    }
}

std::size_t JsonView::size() const {
    if (!isArray() && !isObject()) {
        return 0;
    }
    // The count sits in bits 32-55; the mask removes the kind byte above it.
    const auto count =
        static_cast<std::uint32_t>((document_->word(index_) >> 32) & JsonDocument::kCountSaturated);
    if (count < JsonDocument::kCountSaturated) {
        return count;
    }
    // A saturated count is only a lower bound, so the container is walked; the cost then grows
    // with its length.
    std::size_t counted = 0;
    if (isArray()) {
        for ([[maybe_unused]] JsonView element : elements()) {
            ++counted;
        }
    } else {
        for ([[maybe_unused]] Member member : members()) {
            ++counted;
        }
    }
    return counted;
}

// Elements differ in how many words they take, so a position cannot be computed and the tape is
// walked from the first one. For a non-array the range is empty and the loop does not run.
std::optional<JsonView> JsonView::element(std::size_t index) const {
    std::size_t position = 0;
    for (JsonView element : elements()) {
        if (position++ == index) {
            return element;
        }
    }
    return std::nullopt;
}

JsonValue::JsonValue() : document_(nullDocument()), index_(1) {}

JsonValue::JsonValue(std::shared_ptr<const JsonDocument> document)
    : document_(std::move(document)), index_(1) {}

JsonValue JsonValue::boolean(bool value) {
    JsonDocumentBuilder builder(3, 0);
    builder.addBool(value);
    return builder.finish();
}

JsonValue JsonValue::number(double value) {
    // Four words: two root words, the kind word and the word with the double's bits.
    JsonDocumentBuilder builder(4, 0);
    builder.addNumber(value);
    return builder.finish();
}

JsonValue JsonValue::string(std::string_view value) {
    // The 5 extra bytes are the 4-byte length before the text and the NUL after it.
    JsonDocumentBuilder builder(3, value.size() + 5);
    builder.addString(value);
    return builder.finish();
}

// The elements are copied into a new document, so the result does not keep their documents alive.
JsonValue JsonValue::array(const std::vector<JsonValue>& elements) {
    JsonDocumentBuilder builder;
    builder.beginArray();
    for (const JsonValue& element : elements) {
        builder.addValue(element);
    }
    builder.endArray();
    return builder.finish();
}

// Members are written in the given order and duplicate names are kept; member() later finds the
// first of them.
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

std::optional<std::string> JsonValue::asString() const {
    auto text = asStringView();
    if (!text) {
        return std::nullopt;
    }
    return std::string(*text);
}

// The view finds the bounds, and the iterators share the document, so elements taken from them may
// outlive this value.
JsonValue::Range<JsonValue::ElementIterator> JsonValue::elements() const {
    const auto range = view().elements();
    return {ElementIterator(document_, range.first.index()), ElementIterator(document_, range.last.index())};
}

JsonValue::Range<JsonValue::MemberIterator> JsonValue::members() const {
    const auto range = view().members();
    return {MemberIterator(document_, range.first.index()), MemberIterator(document_, range.last.index())};
}

std::optional<JsonValue> JsonValue::element(std::size_t index) const {
    if (auto found = view().element(index)) {
        return JsonValue(document_, found->index());
    }
    return std::nullopt;
}

std::optional<JsonValue> JsonValue::member(std::string_view name) const {
    if (auto found = view().member(name)) {
        return JsonValue(document_, found->index());
    }
    return std::nullopt;
}

// Only the first member of that name is looked at: if it is no string the result is absent, even
// if a later duplicate is one. Working on views avoids touching the reference count.
std::optional<std::string> JsonValue::stringMember(std::string_view name) const {
    if (auto found = view().member(name)) {
        if (auto text = found->asStringView()) {
            return std::string(*text);
        }
    }
    return std::nullopt;
}

namespace {

bool equal(JsonView a, JsonView b) {
    // The same position in the same document is equal without a walk, which also makes a NaN there
    // equal to itself.
    if (a.document() == b.document() && a.index() == b.index()) {
        return true;
    }
    if (a.type() != b.type()) {
        return false;
    }
    switch (a.type()) {
        case JsonView::Type::Null:
            return true;
        case JsonView::Type::Bool:
            return a.asBool() == b.asBool();
        case JsonView::Type::Number:
            // Numbers are compared as doubles whatever form they are stored in, so an integer 1
            // equals 1.0, and integers beyond 2^53 that round to the same double compare equal.
            return a.asNumber() == b.asNumber();
        case JsonView::Type::String:
            return a.asStringView() == b.asStringView();
        case JsonView::Type::Array: {
            auto mine = a.elements();
            auto theirs = b.elements();
            auto x = mine.begin();
            auto y = theirs.begin();
            for (; x != mine.end() && y != theirs.end(); ++x, ++y) {
                if (!equal(*x, *y)) {
                    return false;
                }
            }
            // The loop stops at the shorter array; both must have ended, or one is merely the
            // beginning of the other.
            return x == mine.end() && y == theirs.end();
        }
        case JsonView::Type::Object: {
            auto mine = a.members();
            auto theirs = b.members();
            auto x = mine.begin();
            auto y = theirs.begin();
            for (; x != mine.end() && y != theirs.end(); ++x, ++y) {
                const JsonView::Member m = *x;
                const JsonView::Member n = *y;
                // Members are compared pairwise by position, so {"a":1,"b":2} and {"b":2,"a":1}
                // differ.
                if (m.name != n.name || !equal(m.value, n.value)) {
                    return false;
                }
            }
            return x == mine.end() && y == theirs.end();
        }
    }
    return false;
}

}  // namespace

bool JsonValue::operator==(const JsonValue& other) const {
    return equal(view(), other.view());
}

JsonDocumentBuilder::JsonDocumentBuilder(std::size_t expectedWords, std::size_t expectedChars) {
    // Two more for the root words at either end, which callers leave out or may count themselves;
    // the sizes are only hints.
    words_.reserve(expectedWords + 2);
    chars_.reserve(expectedChars);
    words_.push_back(0);  // the root word, written by finish()
}

JsonDocumentBuilder::~JsonDocumentBuilder() = default;

// Runs before the new value's word is pushed, while the innermost open container is still its
// parent. Inside an object it does nothing, because key() has already counted the member.
void JsonDocumentBuilder::counted() {
    if (open_.empty()) {
        ++values_;
    } else if (words_[open_.back().index] >> 56 == '[') {
        ++open_.back().count;
    }
}

void JsonDocumentBuilder::addNull() {
    counted();
    words_.push_back(makeWord('n', 0));
}

void JsonDocumentBuilder::addBool(bool value) {
    counted();
    words_.push_back(makeWord(value ? 't' : 'f', 0));
}

void JsonDocumentBuilder::addNumber(double value) {
    counted();
    words_.push_back(makeWord('d', 0));
    words_.push_back(std::bit_cast<std::uint64_t>(value));
}

void JsonDocumentBuilder::addString(std::string_view value) {
    counted();
    // The offset is taken before the text is appended. "ab" as the first text takes 4 + 2 + 1 = 7
    // bytes, so the next one starts at offset 7.
    words_.push_back(makeWord('"', chars_.size()));
    const auto length = static_cast<std::uint32_t>(value.size());
    chars_.append(reinterpret_cast<const char*>(&length), sizeof length);
    chars_.append(value);
    chars_.push_back('\0');
}

void JsonDocumentBuilder::key(std::string_view name) {
    if (!open_.empty()) {
        ++open_.back().count;  // an object counts its members by their names
    }
    // A name is stored like a string value but without counted(), which would take it for a value
    // of its own.
    words_.push_back(makeWord('"', chars_.size()));
    const auto length = static_cast<std::uint32_t>(name.size());
    chars_.append(reinterpret_cast<const char*>(&length), sizeof length);
    chars_.append(name);
    chars_.push_back('\0');
}

void JsonDocumentBuilder::open(char kind) {
    // Counted before it goes onto open_, so that the container counts in its parent and not in
    // itself. The word pushed last is a placeholder until close().
    counted();
    open_.push_back(Open{static_cast<std::uint32_t>(words_.size()), 0});
    words_.push_back(makeWord(kind, 0));
}

// Needs an open container. For [true] the tape is the root word at 0, "[" at 1, "t" at 2 and "]"
// at 3; the closing word gets payload 1, and the opening word gets end 4 and count 1.
void JsonDocumentBuilder::close(char kind) {
    const Open opened = open_.back();
    open_.pop_back();
    words_.push_back(makeWord(kind, opened.index));
    // Without the cap, a count of 0x1000000 would lose its top bit to the payload mask and read as
    // 0.
    const std::uint64_t count = std::min<std::uint32_t>(opened.count, JsonDocument::kCountSaturated);
    words_[opened.index] =
        makeWord(static_cast<char>(words_[opened.index] >> 56), (count << 32) | words_.size());
}

void JsonDocumentBuilder::beginArray() {
    open('[');
}

void JsonDocumentBuilder::endArray() {
    close(']');
}

void JsonDocumentBuilder::beginObject() {
    open('{');
}

void JsonDocumentBuilder::endObject() {
    close('}');
}

// Containers are rebuilt by recursion, as the indexes and text offsets of the source tape do not
// hold in this one. The depth of the calls follows the nesting of the value.
void JsonDocumentBuilder::addValue(const JsonValue& value) {
    switch (value.type()) {
        case JsonValue::Type::Null:
            addNull();
            return;
        case JsonValue::Type::Bool:
            addBool(*value.asBool());
            return;
        case JsonValue::Type::Number: {
            // The number keeps the form it was read in (an integer beyond 2^53 is no double).
            const JsonView view = value.view();
            // Writing the two words directly bypasses addNumber(), so the value has to be counted
            // here.
            counted();
            words_.push_back(makeWord(view.document()->kind(view.index()), 0));
            words_.push_back(view.document()->word(view.index() + 1));
            return;
        }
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
    // Two values at the outermost level give null as well. In these cases the builder keeps its
    // contents, so an open container can still be closed and finish() called again.
    if (values_ != 1 || !open_.empty()) {
        return JsonValue();
    }
    // The size before the last push is the index of the closing root word, which the first root
    // word names.
    words_[0] = makeWord('r', words_.size());
    words_.push_back(makeWord('r', 0));
    auto document = std::make_shared<BuiltJsonDocument>(std::move(words_), std::move(chars_));
    // The buffers have been moved away; putting the root slot back at index 0 makes the builder
    // ready for another document.
    words_.assign(1, 0);
    chars_.clear();
    values_ = 0;
    return JsonValue(std::move(document));
}

}  // namespace zelk
