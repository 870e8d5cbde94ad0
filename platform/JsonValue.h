#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelk {

class JsonDocument;

// An immutable JSON value: null, boolean, number, string, array or object (members in document order).
// A value is a handle into a shared, flat document, so copying one is two words and a reference count,
// and values taken out of a parsed document (stored settings, suggestions) keep the whole document alive
// without copying it. Absent is not a value: lookups that can miss return std::optional<JsonValue>;
// a JSON null is a present value of type Null.
class JsonValue {
  public:
    enum class Type : std::uint8_t { Null, Bool, Number, String, Array, Object };

    class ElementIterator;
    class MemberIterator;
    struct Member;
    template <typename It>
    struct Range {
        It first, last;
        It begin() const { return first; }
        It end() const { return last; }
    };

    JsonValue();  // null

    static JsonValue null() { return JsonValue(); }
    static JsonValue boolean(bool value);
    static JsonValue number(double value);
    static JsonValue string(std::string_view value);
    static JsonValue array(const std::vector<JsonValue>& elements);
    static JsonValue object(const std::vector<std::pair<std::string, JsonValue>>& members);

    Type type() const;
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }

    // Typed reads: absent when the value has another type.
    std::optional<bool> asBool() const;
    std::optional<double> asNumber() const;
    std::optional<std::string_view> asStringView() const;  // valid while this value (or a copy) lives
    std::optional<std::string> asString() const;

    // Number of elements of an array or members of an object; 0 for any other type.
    std::size_t size() const;

    Range<ElementIterator> elements() const;  // empty unless an array
    Range<MemberIterator> members() const;    // empty unless an object, in document order

    // Array element by position, absent past the end or when not an array (linear in the position).
    std::optional<JsonValue> element(std::size_t index) const;
    // The first member with that name, absent when missing or when this is not an object.
    std::optional<JsonValue> member(std::string_view name) const;
    // The member if it is a string; absent when missing, of another type or when this is not an object.
    std::optional<std::string> stringMember(std::string_view name) const;

    // Structural equality (object members compared in order).
    bool operator==(const JsonValue& other) const;
    bool operator!=(const JsonValue& other) const { return !(*this == other); }

  private:
    friend class JsonDocument;
    friend class JsonDocumentBuilder;
    JsonValue(std::shared_ptr<const JsonDocument> document, std::uint32_t index);

    std::shared_ptr<const JsonDocument> document_;
    std::uint32_t index_ = 0;
};

struct JsonValue::Member {
    std::string_view name;
    JsonValue value;
};

class JsonValue::ElementIterator {
  public:
    using value_type = JsonValue;
    using difference_type = std::ptrdiff_t;
    ElementIterator() = default;
    JsonValue operator*() const;
    ElementIterator& operator++();
    bool operator==(const ElementIterator& other) const { return index_ == other.index_; }
    bool operator!=(const ElementIterator& other) const { return index_ != other.index_; }

  private:
    friend class JsonValue;
    ElementIterator(std::shared_ptr<const JsonDocument> document, std::uint32_t index)
        : document_(std::move(document)), index_(index) {}
    std::shared_ptr<const JsonDocument> document_;
    std::uint32_t index_ = 0;
};

class JsonValue::MemberIterator {
  public:
    using value_type = Member;
    using difference_type = std::ptrdiff_t;
    MemberIterator() = default;
    Member operator*() const;
    MemberIterator& operator++();
    bool operator==(const MemberIterator& other) const { return index_ == other.index_; }
    bool operator!=(const MemberIterator& other) const { return index_ != other.index_; }

  private:
    friend class JsonValue;
    MemberIterator(std::shared_ptr<const JsonDocument> document, std::uint32_t index)
        : document_(std::move(document)), index_(index) {}
    std::shared_ptr<const JsonDocument> document_;
    std::uint32_t index_ = 0;  // index of the member's name node
};

// Builds a document in one pass, in document order (what a parser produces). Containers are opened,
// filled and closed; inside an object each value is preceded by key(). finish() returns the root.
class JsonDocumentBuilder {
  public:
    explicit JsonDocumentBuilder(std::size_t expectedNodes = 0, std::size_t expectedChars = 0);
    ~JsonDocumentBuilder();
    JsonDocumentBuilder(const JsonDocumentBuilder&) = delete;
    JsonDocumentBuilder& operator=(const JsonDocumentBuilder&) = delete;

    void addNull();
    void addBool(bool value);
    void addNumber(double value);
    void addString(std::string_view value);
    void key(std::string_view name);
    void beginArray();
    void endArray();
    void beginObject();
    void endObject();
    // Copies a whole value (and its subtree) from another document.
    void addValue(const JsonValue& value);

    JsonValue finish();

  private:
    std::shared_ptr<JsonDocument> document_;
    std::vector<std::uint32_t> openContainers_;
};

}  // namespace zelk
