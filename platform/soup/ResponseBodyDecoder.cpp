// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soup/ResponseBodyDecoder.h"

#include <zlib.h>

#include <array>

namespace zelk {

namespace {

// Collects the bytes of a response body up to a limit and inflates gzip with zlib along the way.
// append() copies plain bytes or hands them to inflateInput(), which runs zlib over each chunk and
// follows where one gzip member ends and the next begins; finish() then uses that state to reject
// a body cut off inside a member. The first failure is kept in error_, empties the body and makes
// later append() and finish() calls return false.
std::string limitText(std::size_t limit) {
    return limit % (1024 * 1024) == 0 ? std::to_string(limit / (1024 * 1024)) + " MiB"
                                      : std::to_string(limit) + " bytes";
}

}  // namespace

// zlib's internal state points back to its z_stream, so the stream must stay at one address. ready
// tells the destructor whether there is a state to free.
struct ResponseBodyDecoder::Inflater {
    z_stream stream{};
    bool ready = false;

    Inflater() {
        // 16 + MAX_WBITS: a gzip wrapper, and nothing else, is accepted.
        ready = inflateInit2(&stream, 16 + MAX_WBITS) == Z_OK;
    }
    ~Inflater() {
        if (ready) {
            inflateEnd(&stream);
        }
    }
};

ResponseBodyDecoder::ResponseBodyDecoder(Encoding encoding, std::size_t limit)
    : encoding_(encoding), limit_(limit) {
    if (encoding_ == Encoding::gzip) {
        inflater_ = std::make_unique<Inflater>();
        if (!inflater_->ready) {
            fail("The gzip-encoded response body could not be decompressed (out of memory).");
        }
    }
}

ResponseBodyDecoder::~ResponseBodyDecoder() = default;

bool ResponseBodyDecoder::fail(std::string description) {
    if (error_.empty()) {
        error_ = std::move(description);
    }
    body_.clear();
    return false;
}

bool ResponseBodyDecoder::append(const char* data, std::size_t size) {
    if (!error_.empty()) {
        return false;
    }
    if (encoding_ == Encoding::identity) {
        // body_ never exceeds limit_, so the subtraction cannot wrap: with a limit of 10 and 7
        // bytes held, 3 more fit and 4 fail.
        if (size > limit_ - body_.size()) {
            overLimit_ = true;
            return fail("The response body is larger than " + limitText(limit_) + ".");
        }
        body_.append(data, size);
        return true;
    }
    return inflateInput(data, size);
}

bool ResponseBodyDecoder::inflateInput(const char* data, std::size_t size) {
    z_stream& stream = inflater_->stream;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = static_cast<uInt>(size);
    std::array<char, 64 * 1024> out;
    while (true) {
        if (!memberOpen_) {
            if (stream.avail_in == 0) {
                return true;
            }
            // A gzip body may hold several members one after the other; each one starts afresh.
            if (inflateReset(&stream) != Z_OK) {
                return fail("The gzip-encoded response body could not be decompressed.");
            }
            memberOpen_ = true;
        }
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = out.size() - stream.avail_out;
        // Checked after each output buffer of at most 64 KiB, so a small input that inflates
        // enormously is stopped early.
        if (produced > limit_ - body_.size()) {
            overLimit_ = true;
            return fail("The response body is larger than " + limitText(limit_) + " once decompressed.");
        }
        body_.append(out.data(), produced);
        // Input left after a member's end starts a new member; bytes that are no gzip header then
        // fail as damaged.
        if (status == Z_STREAM_END) {
            memberOpen_ = false;
            continue;
        }
        if (status == Z_BUF_ERROR) {
            return true;  // nothing more to do until more input arrives
        }
        if (status == Z_MEM_ERROR) {
            return fail("The gzip-encoded response body could not be decompressed (out of memory).");
        }
        if (status != Z_OK) {
            return fail("The gzip-encoded response body is damaged.");
        }
        // A full output buffer may mean inflate() holds more output back; otherwise all input is used up.
        if (stream.avail_out != 0 && stream.avail_in == 0) {
            return true;
        }
    }
}

bool ResponseBodyDecoder::finish() {
    if (!error_.empty()) {
        return false;
    }
    // A body without a single byte opened no member and passes as empty.
    if (encoding_ == Encoding::gzip && memberOpen_) {
        return fail("The gzip-encoded response body is truncated.");
    }
    return true;
}

}  // namespace zelk
