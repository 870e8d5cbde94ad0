// SPDX-License-Identifier: GPL-3.0-or-later
#include "storelocator/KeyedArchive.h"

#include <glib.h>
#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

namespace zelk {

KeyedArchive::KeyedArchive() : dictionary_(plist_new_dict()) {}

KeyedArchive::KeyedArchive(void* dictionary) : dictionary_(dictionary) {}

KeyedArchive::~KeyedArchive() {
    if (dictionary_ != nullptr) {
        plist_free(static_cast<plist_t>(dictionary_));
    }
}

KeyedArchive::KeyedArchive(KeyedArchive&& other) noexcept
    : dictionary_(std::exchange(other.dictionary_, plist_new_dict())),
      decodingFailed_(other.decodingFailed_) {}

KeyedArchive& KeyedArchive::operator=(KeyedArchive&& other) noexcept {
    std::swap(dictionary_, other.dictionary_);
    std::swap(decodingFailed_, other.decodingFailed_);
    return *this;
}

namespace {

// libplist 2.3 (Debian 13 has 2.6) reads a list with a fourth argument, the format found, and frees what it
// wrote with one call for both forms; 2.2 (Debian 12) has neither. Its header names no version, but 2.3 is
// the one that brought the writing options' macros.
#ifdef PLIST_OPT_INDENT_BY
void readList(const char* bytes, std::uint32_t length, plist_t* root) {
    plist_from_memory(bytes, length, root, nullptr);
}
void freeWritten(char* bytes, bool) {
    plist_mem_free(bytes);
}
#else
void readList(const char* bytes, std::uint32_t length, plist_t* root) {
    plist_from_memory(bytes, length, root);
}
void freeWritten(char* bytes, bool binary) {
    binary ? plist_to_bin_free(bytes) : plist_to_xml_free(bytes);
}
#endif

// Whether the list is one that can be written and read again: its keys and texts are UTF-8 (the XML form
// holds them as they are) and both forms read back. libplist reads keys and texts of other bytes as they
// are, and then writes lists that it cannot read.
bool readsBackOnceWritten(plist_t root) {
    for (bool binary : {false, true}) {
        char* bytes = nullptr;
        std::uint32_t length = 0;
        if (binary) {
            plist_to_bin(root, &bytes, &length);
        } else {
            plist_to_xml(root, &bytes, &length);
        }
        bool readable = bytes != nullptr && (binary || g_utf8_validate(bytes, length, nullptr));
        if (readable) {
            plist_t again = nullptr;
            readList(bytes, length, &again);
            readable = again != nullptr;
            plist_free(again);
        }
        freeWritten(bytes, binary);
        if (!readable) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<KeyedArchive> KeyedArchive::fromData(std::string_view data) {
    if (data.empty() || data.size() > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    plist_t root = nullptr;
    readList(data.data(), static_cast<std::uint32_t>(data.size()), &root);
    if (root == nullptr) {
        return std::nullopt;
    }
    if (plist_get_node_type(root) != PLIST_DICT || !readsBackOnceWritten(root)) {
        plist_free(root);
        return std::nullopt;
    }
    return KeyedArchive(root);
}

std::string KeyedArchive::data(Format format) const {
    char* bytes = nullptr;
    std::uint32_t length = 0;
    auto dictionary = static_cast<plist_t>(dictionary_);
    if (format == Format::Binary) {
        plist_to_bin(dictionary, &bytes, &length);
    } else {
        plist_to_xml(dictionary, &bytes, &length);
    }
    std::string result = bytes != nullptr ? std::string(bytes, length) : std::string();
    freeWritten(bytes, format == Format::Binary);
    return result;
}

void KeyedArchive::encodeDoubleForKey(double value, const std::string& key) {
    plist_dict_set_item(static_cast<plist_t>(dictionary_), key.c_str(), plist_new_real(value));
}

void KeyedArchive::encodeObjectForKey(const std::optional<std::string>& text, const std::string& key) {
    auto dictionary = static_cast<plist_t>(dictionary_);
    if (!text) {
        plist_dict_remove_item(dictionary, key.c_str());
        return;
    }
    plist_dict_set_item(dictionary, key.c_str(), plist_new_string(text->c_str()));
}

bool KeyedArchive::containsValueForKey(const std::string& key) const {
    return plist_dict_get_item(static_cast<plist_t>(dictionary_), key.c_str()) != nullptr;
}

double KeyedArchive::decodeDoubleForKey(const std::string& key) const {
    plist_t node = plist_dict_get_item(static_cast<plist_t>(dictionary_), key.c_str());
    if (node == nullptr) {
        return 0;
    }
    if (plist_get_node_type(node) != PLIST_REAL) {
        decodingFailed_ = true;
        return 0;
    }
    double value = 0;
    plist_get_real_val(node, &value);
    return value;
}

std::optional<std::string> KeyedArchive::decodeObjectForKey(const std::string& key) const {
    plist_t node = plist_dict_get_item(static_cast<plist_t>(dictionary_), key.c_str());
    if (node == nullptr) {
        return std::nullopt;
    }
    if (plist_get_node_type(node) != PLIST_STRING) {
        decodingFailed_ = true;
        return std::nullopt;
    }
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (text == nullptr) {
        return std::string();
    }
    return std::string(text, length);
}

}  // namespace zelk
