// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelk {

// The storage of one immutable JSON document: a tape of 64-bit words in document order and a buffer of
// texts. The layout is simdjson's DOM tape, so the simdjson reader hands its parse over without copying:
// - word 0 is a root word ('r'); the outermost value starts at word 1; a last root word ends the tape;
// - a word's top byte is its kind, the low 56 bits its payload;
// - '[' and '{' open a container: bits 0-31 hold the index just past the matching ']' or '}', bits 32-55
//   the number of elements or members (kCountSaturated means "at least that many: count them");
//   an object's words alternate a member's name (a text) and its value;
// - '"' is a text: the payload is its byte offset in the text buffer, where a 32-bit little-endian length,
//   the bytes and a NUL follow;
// - 'l', 'u' and 'd' are numbers whose int64, uint64 or double bits fill the next word;
// - 't', 'f' and 'n' are true, false and null.
// Subclasses own the two buffers; the words never change once a document is made.
class JsonDocument {
  public:
    static constexpr std::uint64_t kPayloadMask = 0x00FFFFFFFFFFFFFFULL;
    static constexpr std::uint32_t kCountSaturated = 0xFFFFFF;

    virtual ~JsonDocument() = default;
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    char kind(std::uint32_t index) const { return static_cast<char>(words_[index] >> 56); }
    std::uint64_t word(std::uint32_t index) const { return words_[index]; }
    // The index just past the value that starts at index.
    std::uint32_t after(std::uint32_t index) const {
        switch (kind(index)) {
            case '[':
            case '{':
                return static_cast<std::uint32_t>(words_[index]);
            case 'l':
            case 'u':
            case 'd':
                return index + 2;
            default:
                return index + 1;
        }
    }
    std::string_view text(std::uint32_t index) const {
        const char* at = strings_ + (words_[index] & kPayloadMask);
        std::uint32_t length;
        std::memcpy(&length, at, sizeof length);
        return std::string_view(at + sizeof length, length);
    }

  protected:
    JsonDocument() = default;
    void setStorage(const std::uint64_t* words, const char* strings) {
        words_ = words;
        strings_ = strings;
    }

  private:
    const std::uint64_t* words_ = nullptr;
    const char* strings_ = nullptr;
};

// A borrowed look at one value of a document: two words, no reference count. It is valid while the
// document lives, that is while some JsonValue of it does; hot loops over a parse use views, values kept
// for later are JsonValue.
class JsonView {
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

    JsonView(const JsonDocument* document, std::uint32_t index) : document_(document), index_(index) {}

    Type type() const {
        switch (document_->kind(index_)) {
            case 't':
            case 'f':
                return Type::Bool;
            case 'l':
            case 'u':
            case 'd':
                return Type::Number;
            case '"':
                return Type::String;
            case '[':
                return Type::Array;
            case '{':
                return Type::Object;
            default:
                return Type::Null;
        }
    }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return document_->kind(index_) == '"'; }
    bool isArray() const { return document_->kind(index_) == '['; }
    bool isObject() const { return document_->kind(index_) == '{'; }

    // Typed reads: absent when the value has another type.
    std::optional<bool> asBool() const;
    std::optional<double> asNumber() const {
        switch (document_->kind(index_)) {
            case 'd':
                return std::bit_cast<double>(document_->word(index_ + 1));
            case 'l':
                return static_cast<double>(std::bit_cast<std::int64_t>(document_->word(index_ + 1)));
            case 'u':
                return static_cast<double>(document_->word(index_ + 1));
            default:
                return std::nullopt;
        }
    }
    std::optional<std::string_view> asStringView() const {
        if (!isString()) {
            return std::nullopt;
        }
        return document_->text(index_);
    }

    // Number of elements of an array or members of an object; 0 for any other type.
    std::size_t size() const;

    inline Range<ElementIterator> elements() const;  // empty unless an array
    inline Range<MemberIterator> members() const;    // empty unless an object, in document order

    // Array element by position, absent past the end or when not an array (linear in the position).
    std::optional<JsonView> element(std::size_t index) const;
    // The first member with that name, absent when missing or when this is not an object.
    inline std::optional<JsonView> member(std::string_view name) const;
    // The same for a name written in the code, compared without a call.
    template <std::size_t N>
    std::optional<JsonView> member(const char (&name)[N]) const;

    const JsonDocument* document() const { return document_; }
    std::uint32_t index() const { return index_; }

  private:
    const JsonDocument* document_;
    std::uint32_t index_;
};

struct JsonView::Member {
    std::string_view name;
    JsonView value;
};

class JsonView::ElementIterator {
  public:
    using value_type = JsonView;
    using difference_type = std::ptrdiff_t;
    ElementIterator(const JsonDocument* document, std::uint32_t index) : document_(document), index_(index) {}
    JsonView operator*() const { return JsonView(document_, index_); }
    ElementIterator& operator++() {
        index_ = document_->after(index_);
        return *this;
    }
    bool operator==(const ElementIterator& other) const { return index_ == other.index_; }
    bool operator!=(const ElementIterator& other) const { return index_ != other.index_; }
    std::uint32_t index() const { return index_; }

  private:
    const JsonDocument* document_;
    std::uint32_t index_;
};

class JsonView::MemberIterator {
  public:
    using value_type = Member;
    using difference_type = std::ptrdiff_t;
    MemberIterator(const JsonDocument* document, std::uint32_t index) : document_(document), index_(index) {}
    Member operator*() const { return Member{document_->text(index_), JsonView(document_, index_ + 1)}; }
    MemberIterator& operator++() {
        index_ = document_->after(index_ + 1);
        return *this;
    }
    bool operator==(const MemberIterator& other) const { return index_ == other.index_; }
    bool operator!=(const MemberIterator& other) const { return index_ != other.index_; }
    std::uint32_t index() const { return index_; }

  private:
    const JsonDocument* document_;
    std::uint32_t index_;  // index of the member's name
};

JsonView::Range<JsonView::ElementIterator> JsonView::elements() const {
    // A container's last word is its closing word, just before the index its opening word names.
    const std::uint32_t end = isArray() ? document_->after(index_) - 1 : index_;
    const std::uint32_t first = isArray() ? index_ + 1 : index_;
    return {ElementIterator(document_, first), ElementIterator(document_, end)};
}

JsonView::Range<JsonView::MemberIterator> JsonView::members() const {
    const std::uint32_t end = isObject() ? document_->after(index_) - 1 : index_;
    const std::uint32_t first = isObject() ? index_ + 1 : index_;
    return {MemberIterator(document_, first), MemberIterator(document_, end)};
}

template <std::size_t N>
std::optional<JsonView> JsonView::member(const char (&name)[N]) const {
    for (Member member : members()) {
        if (member.name.size() == N - 1 && std::memcmp(member.name.data(), name, N - 1) == 0) {
            return member.value;
        }
    }
    return std::nullopt;
}

std::optional<JsonView> JsonView::member(std::string_view name) const {
    for (Member member : members()) {
        if (member.name == name) {
            return member.value;
        }
    }
    return std::nullopt;
}

// An immutable JSON value: null, boolean, number, string, array or object (members in document order).
// A value is a view that shares ownership of its document, so copying one is two words and a reference
// count, and values taken out of a parsed document (stored settings, suggestions) keep the whole document
// alive without copying it. Absent is not a value: lookups that can miss return std::optional<JsonValue>;
// a JSON null is a present value of type Null.
class JsonValue {
  public:
    using Type = JsonView::Type;

    class ElementIterator;
    class MemberIterator;
    struct Member;
    template <typename It>
    using Range = JsonView::Range<It>;

    JsonValue();  // null
    // The outermost value of a document.
    explicit JsonValue(std::shared_ptr<const JsonDocument> document);

    static JsonValue null() { return JsonValue(); }
    static JsonValue boolean(bool value);
    static JsonValue number(double value);
    static JsonValue string(std::string_view value);
    static JsonValue array(const std::vector<JsonValue>& elements);
    static JsonValue object(const std::vector<std::pair<std::string, JsonValue>>& members);

    // A borrowed look at this value, valid while this value (or a copy) lives.
    JsonView view() const { return JsonView(document_.get(), index_); }
    operator JsonView() const { return view(); }  // NOLINT: like std::string to std::string_view

    Type type() const { return view().type(); }
    bool isNull() const { return view().isNull(); }
    bool isBool() const { return view().isBool(); }
    bool isNumber() const { return view().isNumber(); }
    bool isString() const { return view().isString(); }
    bool isArray() const { return view().isArray(); }
    bool isObject() const { return view().isObject(); }

    // Typed reads: absent when the value has another type.
    std::optional<bool> asBool() const { return view().asBool(); }
    std::optional<double> asNumber() const { return view().asNumber(); }
    std::optional<std::string_view> asStringView() const {
        return view().asStringView();
    }  // valid while this value (or a copy) lives
    std::optional<std::string> asString() const;

    // Number of elements of an array or members of an object; 0 for any other type.
    std::size_t size() const { return view().size(); }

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
    JsonValue(std::shared_ptr<const JsonDocument> document, std::uint32_t index)
        : document_(std::move(document)), index_(index) {}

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
    JsonValue operator*() const { return JsonValue(document_, index_); }
    ElementIterator& operator++() {
        index_ = document_->after(index_);
        return *this;
    }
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
    Member operator*() const { return Member{document_->text(index_), JsonValue(document_, index_ + 1)}; }
    MemberIterator& operator++() {
        index_ = document_->after(index_ + 1);
        return *this;
    }
    bool operator==(const MemberIterator& other) const { return index_ == other.index_; }
    bool operator!=(const MemberIterator& other) const { return index_ != other.index_; }

  private:
    friend class JsonValue;
    MemberIterator(std::shared_ptr<const JsonDocument> document, std::uint32_t index)
        : document_(std::move(document)), index_(index) {}
    std::shared_ptr<const JsonDocument> document_;
    std::uint32_t index_ = 0;  // index of the member's name
};

// Builds a document in one pass, in document order (what a parser produces). Containers are opened,
// filled and closed; inside an object each value is preceded by key(). finish() returns the outermost
// value.
class JsonDocumentBuilder {
  public:
    explicit JsonDocumentBuilder(std::size_t expectedWords = 0, std::size_t expectedChars = 0);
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

    // The outermost value; null when nothing was added or a container is still open.
    JsonValue finish();

  private:
    struct Open {
        std::uint32_t index;
        std::uint32_t count;
    };
    void counted();
    void open(char kind);
    void close(char kind);

    std::vector<std::uint64_t> words_;
    std::string chars_;
    std::vector<Open> open_;
    std::size_t values_ = 0;  // values at the outermost level
};

}  // namespace zelk
