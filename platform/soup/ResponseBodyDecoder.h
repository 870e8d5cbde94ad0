// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace zelk {

// Collects a response body as it arrives, inflating it when it is gzip-encoded, and refuses bodies that grow
// past a limit. A gzip body is complete only when its last member has ended with a matching checksum: a
// truncated or damaged one fails instead of yielding a partial body.
class ResponseBodyDecoder {
  public:
    enum class Encoding { identity, gzip };

    ResponseBodyDecoder(Encoding encoding, std::size_t limit);
    ~ResponseBodyDecoder();
    ResponseBodyDecoder(const ResponseBodyDecoder&) = delete;
    ResponseBodyDecoder& operator=(const ResponseBodyDecoder&) = delete;

    // False once the body is unusable; error() says why.
    bool append(const char* data, std::size_t size);
    bool finish();

    std::string takeBody() { return std::move(body_); }
    const std::string& error() const { return error_; }
    // Whether the body failed for growing past the limit (rather than for being damaged).
    bool overLimit() const { return overLimit_; }

  private:
    bool fail(std::string description);
    bool inflateInput(const char* data, std::size_t size);

    struct Inflater;
    Encoding encoding_;
    std::size_t limit_;
    std::unique_ptr<Inflater> inflater_;
    bool memberOpen_ = false;
    bool overLimit_ = false;
    std::string body_;
    std::string error_;
};

}  // namespace zelk
