// SPDX-License-Identifier: GPL-3.0-or-later
#include "storelocator/ZelkStore.h"

namespace zelk {

namespace {

std::optional<std::string> owned(std::optional<std::string_view> text) {
    return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
}

}  // namespace

// The text counts as present from here on, even if nothing is appended: length 0 is an empty text,
// kAbsent a missing one. With 5 bytes already in the buffer the span gets offset 5, and after 3
// more bytes finish sets its length to 8 - 5 = 3.
void ZelkStore::TextWriter::start(Text which) {
    spans_[slot(which)] = Span{nullptr, static_cast<std::uint32_t>(buffer_.size()), 0};
}

// The pointer holds only until the buffer grows again, so the room must be filled before the next
// append or extend.
char* ZelkStore::TextWriter::extend(std::size_t bytes) {
    const std::size_t at = buffer_.size();
    buffer_.resize(at + bytes);
    return buffer_.data() + at;
}

void ZelkStore::TextWriter::finish(Text which) {
    Span& span = spans_[slot(which)];
    span.length = static_cast<std::uint32_t>(buffer_.size() - span.offset);
}

void ZelkStore::TextWriter::borrow(Text which, std::string_view text) {
    spans_[slot(which)] = Span{text.data(), 0, static_cast<std::uint32_t>(text.size())};
}

std::optional<std::string_view> ZelkStore::text(Text which) const {
    // While a formatter is pending, reading an absent text runs it; a text already borrowed is
    // answered without it.
    if (spans_[slot(which)].length == kAbsent && formatter_ != nullptr) {
        writePendingTexts();
    }
    const Span& span = spans_[slot(which)];
    if (span.length == kAbsent) {
        return std::nullopt;
    }
    return span.borrowed != nullptr ? std::string_view(span.borrowed, span.length)
                                    : std::string_view(buffer_).substr(span.offset, span.length);
}

void ZelkStore::writePendingTexts() const {
    const Formatter formatter = formatter_;
    // Cleared before the call, so a text the formatter leaves absent does not start it again on
    // each read.
    formatter_ = nullptr;
    if (entry_) {
        TextWriter writer(buffer_, spans_);
        formatter(*entry_, formatterContext_, writer);
    }
}

void ZelkStore::setText(Text which, std::optional<std::string_view> text) {
    // Every text is copied into a new buffer of the record's own, so the entry is no longer needed.
    std::array<std::optional<std::string>, kTextCount> texts;
    // The copies come first because the old spans may point into buffer_ or the entry's document,
    // and reading an absent text here may still run the formatter, which needs the entry.
    for (std::size_t i = 0; i < kTextCount; ++i) {
        texts[i] = i == slot(which) ? owned(text) : owned(this->text(Text(i)));
    }
    std::string buffer;
    std::array<Span, kTextCount> spans{};
    TextWriter writer(buffer, spans);
    for (std::size_t i = 0; i < kTextCount; ++i) {
        if (texts[i]) {
            writer.start(Text(i));
            writer.append(*texts[i]);
            writer.finish(Text(i));
        }
    }
    buffer_ = std::move(buffer);
    spans_ = spans;
    entry_.reset();
}

// Only the pointer and length are kept, so the bytes must stay in place for as long as the span is
// used.
void ZelkStore::borrowText(Text which, std::string_view text) {
    TextWriter(buffer_, spans_).borrow(which, text);
}

// The context is held as a bare pointer and must stay valid until the formatter has run.
void ZelkStore::setPendingTexts(Formatter formatter, const void* context) {
    formatter_ = formatter;
    formatterContext_ = context;
}

std::optional<std::string> ZelkStore::countryCode() const {
    if (!entry_) {
        return std::nullopt;
    }
    const std::optional<JsonValue> location = entry_->member("storesLocation");
    return location ? location->stringMember("countryCode") : std::nullopt;
}

}  // namespace zelk
