#include "platform/simdjson/SimdJsonReader.h"

#include <simdjson.h>

#include <mutex>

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

SimdJsonReader::SimdJsonReader() : state_(std::make_shared<State>()) {}

SimdJsonReader::~SimdJsonReader() = default;

JsonParseResult SimdJsonReader::parse(std::string_view bytes) const {
    simdjson::dom::parser& parser = state_->parser;
    // simdjson's depth counts the outermost level too: N allows N-1 levels of nesting.
    if (parser.capacity() < bytes.size() || parser.max_depth() != JsonReader::kMaximumDepth + 1) {
        if (auto error = parser.allocate(std::max<std::size_t>(bytes.size(), 4096), kMaximumDepth + 1)) {
            return {std::nullopt, simdjson::error_message(error)};
        }
    }
    std::unique_ptr<simdjson::dom::document> document = state_->takeDocument(bytes.size());
    simdjson::dom::element root;
    if (auto error = parser.parse_into_document(*document, bytes.data(), bytes.size()).get(root)) {
        state_->giveBack(std::move(document));
        return {std::nullopt, simdjson::error_message(error)};
    }
    if (!root.is_array() && !root.is_object()) {
        state_->giveBack(std::move(document));
        return {std::nullopt, "The outermost value is neither an object nor an array."};
    }
    return {JsonValue(std::make_shared<SimdJsonDocument>(std::move(document), state_)), {}};
}

}  // namespace zelk
