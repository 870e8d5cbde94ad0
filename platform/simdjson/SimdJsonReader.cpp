// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/simdjson/SimdJsonReader.h"

#include <simdjson.h>

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

namespace zelk {

// The parser and at most one spare document. The mutex guards the spare: a tree may be released on
// another thread than the one that parses.
struct SimdJsonReader::State {
    simdjson::dom::parser parser;
    std::mutex spareMutex;
    std::unique_ptr<simdjson::dom::document> spare;

    // A spare suits an input it can hold without pinning far more memory than the input needs, so a small
    // tree kept for long (the settings) never holds the buffers of a large parse.
    static bool suits(const simdjson::dom::document& document, std::size_t bytes) {
        return document.capacity() >= bytes && document.capacity() <= 4 * bytes + 65536;
    }

    std::unique_ptr<simdjson::dom::document> takeDocument(std::size_t bytes) {
        std::lock_guard lock(spareMutex);
        if (spare && suits(*spare, bytes)) {
            return std::move(spare);
        }
        return std::make_unique<simdjson::dom::document>();
    }

    void giveBack(std::unique_ptr<simdjson::dom::document> document) {
        std::lock_guard lock(spareMutex);
        if (!spare || document->capacity() > spare->capacity()) {
            spare = std::move(document);
        }
    }
};

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::optional<unsigned> hexQuad(std::string_view bytes, std::size_t at) {
    if (at + 4 > bytes.size()) {
        return std::nullopt;
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(bytes.data() + at, bytes.data() + at + 4, value, 16);
    if (error != std::errc() || end != bytes.data() + at + 4) {
        return std::nullopt;
    }
    return value;
}

bool isHighSurrogate(unsigned unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(unsigned unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The end of the JSON number that starts at `at`, or npos when the bytes there are no number by JSON's
// grammar (simdjson then reports them as they are).
std::size_t numberEnd(std::string_view bytes, std::size_t at, bool& integer) {
    auto digitsFrom = [&](std::size_t from) {
        while (from < bytes.size() && isDigit(bytes[from])) {
            ++from;
        }
        return from;
    };
    integer = true;
    if (at < bytes.size() && bytes[at] == '-') {
        ++at;
    }
    if (at >= bytes.size() || !isDigit(bytes[at])) {
        return std::string_view::npos;
    }
    at = bytes[at] == '0' ? at + 1 : digitsFrom(at);
    if (at < bytes.size() && bytes[at] == '.') {
        integer = false;
        const std::size_t end = digitsFrom(at + 1);
        if (end == at + 1) {
            return std::string_view::npos;
        }
        at = end;
    }
    if (at < bytes.size() && (bytes[at] == 'e' || bytes[at] == 'E')) {
        integer = false;
        ++at;
        if (at < bytes.size() && (bytes[at] == '+' || bytes[at] == '-')) {
            ++at;
        }
        const std::size_t end = digitsFrom(at);
        if (end == at) {
            return std::string_view::npos;
        }
        at = end;
    }
    return at;
}

// The number's value, correctly rounded and with "." as decimal point whatever the process locale.
double numberValue(std::string_view number) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string copy(number);
    return strtod_l(copy.c_str(), nullptr, cLocale);
}

// What a number simdjson cannot hold becomes, or nothing when simdjson holds it as it is. An integer
// beyond 64 bits becomes the nearest double, written with an exponent so that it is read as one; a number
// beyond the range of a double becomes null, which no reading rule takes for a number.
std::optional<std::string> numberReplacement(std::string_view number, bool integer) {
    if (integer) {
        std::int64_t signedValue = 0;
        std::uint64_t unsignedValue = 0;
        const char* first = number.data();
        const char* last = number.data() + number.size();
        if (std::from_chars(first, last, signedValue).ec == std::errc() ||
            std::from_chars(first, last, unsignedValue).ec == std::errc()) {
            return std::nullopt;
        }
        char nearest[32];
        const auto written = std::to_chars(nearest, nearest + sizeof nearest, numberValue(number),
                                           std::chars_format::scientific);
        return std::string(nearest, written.ptr);
    }
    if (std::isinf(numberValue(number))) {
        return std::string("null");
    }
    return std::nullopt;
}

// The bytes with what RFC 8259 leaves to the reader and simdjson refuses mended: numbers it cannot hold
// (see numberReplacement) and unpaired surrogate escapes in strings, which become U+FFFD. Absent when
// nothing needed mending, so the document's error stands. Everything else is left to simdjson to judge.
std::optional<std::string> mendedForReading(std::string_view bytes) {
    std::string mended;
    std::size_t copied = 0;  // bytes before this are in mended
    auto replace = [&](std::size_t from, std::size_t to, std::string_view with) {
        mended.append(bytes.substr(copied, from - copied));
        mended.append(with);
        copied = to;
    };
    std::size_t at = 0;
    while (at < bytes.size()) {
        const char c = bytes[at];
        if (c == '"') {
            for (++at; at < bytes.size() && bytes[at] != '"'; ++at) {
                if (bytes[at] != '\\') {
                    continue;
                }
                if (at + 1 >= bytes.size() || bytes[at + 1] != 'u') {
                    ++at;  // a one-character escape: skip what it escapes
                    continue;
                }
                const std::optional<unsigned> unit = hexQuad(bytes, at + 2);
                if (!unit) {
                    continue;
                }
                if (isHighSurrogate(*unit) && at + 12 <= bytes.size() && bytes[at + 6] == '\\' &&
                    bytes[at + 7] == 'u') {
                    if (auto next = hexQuad(bytes, at + 8); next && isLowSurrogate(*next)) {
                        at += 11;  // a pair
                        continue;
                    }
                }
                if (isHighSurrogate(*unit) || isLowSurrogate(*unit)) {
                    replace(at, at + 6, "\\ufffd");
                }
                at += 5;
            }
            ++at;
        } else if (c == '-' || isDigit(c)) {
            bool integer = true;
            const std::size_t end = numberEnd(bytes, at, integer);
            if (end == std::string_view::npos) {
                ++at;
                continue;
            }
            if (auto replacement = numberReplacement(bytes.substr(at, end - at), integer)) {
                replace(at, end, *replacement);
            }
            at = end;
        } else {
            ++at;
        }
    }
    if (copied == 0) {
        return std::nullopt;
    }
    mended.append(bytes.substr(copied));
    return mended;
}

// simdjson writes the tape layout JsonDocument reads; this document just owns simdjson's buffers.
class SimdJsonDocument final : public JsonDocument {
  public:
    SimdJsonDocument(std::unique_ptr<simdjson::dom::document> document,
                     std::weak_ptr<SimdJsonReader::State> reader)
        : document_(std::move(document)), reader_(std::move(reader)) {
        setStorage(document_->tape.get(), reinterpret_cast<const char*>(document_->string_buf.get()));
    }
    ~SimdJsonDocument() override {
        if (auto reader = reader_.lock()) {
            reader->giveBack(std::move(document_));
        }
    }

  private:
    std::unique_ptr<simdjson::dom::document> document_;
    std::weak_ptr<SimdJsonReader::State> reader_;
};

}  // namespace

namespace {

// simdjson 3.10 (Debian 13 has 3.12) refuses some integers beyond 64 bits with an error of their own, where
// 3.0 (Debian 12) has the number error for all of them.
template <typename Code>
bool isBigIntegerError(Code code) {
    if constexpr (requires { Code::BIGINT_ERROR; }) {
        return code == Code::BIGINT_ERROR;
    } else {
        return false;
    }
}

// One simdjson parse of the bytes as they are; code says why it failed.
JsonParseResult parseAsIs(const std::shared_ptr<SimdJsonReader::State>& state, std::string_view bytes,
                          simdjson::error_code& code) {
    simdjson::dom::parser& parser = state->parser;
    // simdjson's depth counts the outermost level too: N allows N-1 levels of nesting.
    if (parser.capacity() < bytes.size() || parser.max_depth() != JsonReader::kMaximumDepth + 1) {
        if ((code =
                 parser.allocate(std::max<std::size_t>(bytes.size(), 4096), JsonReader::kMaximumDepth + 1))) {
            return {std::nullopt, simdjson::error_message(code)};
        }
    }
    std::unique_ptr<simdjson::dom::document> document = state->takeDocument(bytes.size());
    simdjson::dom::element root;
    if ((code = parser.parse_into_document(*document, bytes.data(), bytes.size()).get(root))) {
        state->giveBack(std::move(document));
        return {std::nullopt, simdjson::error_message(code)};
    }
    if (!root.is_array() && !root.is_object()) {
        state->giveBack(std::move(document));
        return {std::nullopt, "The outermost value is neither an object nor an array."};
    }
    return {JsonValue(std::make_shared<SimdJsonDocument>(std::move(document), state)), {}};
}

}  // namespace

SimdJsonReader::SimdJsonReader() : state_(std::make_shared<State>()) {}

SimdJsonReader::~SimdJsonReader() = default;

JsonParseResult SimdJsonReader::parse(std::string_view bytes) const {
    // A byte order mark is no part of the text (RFC 8259 lets a reader ignore it). One only: simdjson 3.0
    // (Debian 12) refuses a mark, later versions skip one themselves and would take a second.
    if (bytes.starts_with(kByteOrderMark)) {
        bytes.remove_prefix(kByteOrderMark.size());
        if (bytes.starts_with(kByteOrderMark)) {
            return {std::nullopt, simdjson::error_message(simdjson::TAPE_ERROR)};
        }
    }
    simdjson::error_code code = simdjson::SUCCESS;
    JsonParseResult result = parseAsIs(state_, bytes, code);
    if (code == simdjson::NUMBER_ERROR || code == simdjson::STRING_ERROR || isBigIntegerError(code)) {
        if (const std::optional<std::string> mended = mendedForReading(bytes)) {
            return parseAsIs(state_, *mended, code);
        }
    }
    return result;
}

}  // namespace zelk
