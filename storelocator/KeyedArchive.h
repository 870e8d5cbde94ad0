// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelk {

// A keyed archive: a property list whose root is a dictionary from key to value. It is written as a
// binary property list ("bplist00"), and binary and XML property lists are both read, so the standard
// property-list tools can show and edit an archive. Kinds: a 64-bit floating-point number is a <real>,
// a text is a <string>; an absent text is written as no entry at all. Texts are UTF-8 and end at their
// first NUL character, which a property-list string cannot hold.
//
// Decoding follows keyed coders: a missing number reads as 0 and a missing text as absent, while a value
// of another kind marks the archive as damaged (decodingFailed()).
class KeyedArchive {
  public:
    enum class Format { Binary, Xml };

    KeyedArchive();  // an empty dictionary
    ~KeyedArchive();
    KeyedArchive(KeyedArchive&& other) noexcept;
    KeyedArchive& operator=(KeyedArchive&& other) noexcept;
    KeyedArchive(const KeyedArchive&) = delete;
    KeyedArchive& operator=(const KeyedArchive&) = delete;

    // Absent when the bytes are no property list or its root is not a dictionary.
    static std::optional<KeyedArchive> fromData(std::string_view data);
    std::string data(Format format = Format::Binary) const;

    void encodeDoubleForKey(double value, const std::string& key);
    // An absent text removes the key.
    void encodeObjectForKey(const std::optional<std::string>& text, const std::string& key);

    bool containsValueForKey(const std::string& key) const;
    double decodeDoubleForKey(const std::string& key) const;
    std::optional<std::string> decodeObjectForKey(const std::string& key) const;
    // Whether a decode met a value of another kind than it asked for.
    bool decodingFailed() const { return decodingFailed_; }

  private:
    explicit KeyedArchive(void* dictionary);

    void* dictionary_;  // the libplist dictionary node, owned
    mutable bool decodingFailed_ = false;
};

}  // namespace zelk
