// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace zelk::demoshop {

// gzip content coding: whether a request accepts it, and the encoder.
class GzipEncoding {
  public:
    // True when an Accept-Encoding value lists gzip (or "*") without q=0.
    static bool accepted(std::string_view acceptEncoding);
    static std::string compress(std::string_view data);
};

}  // namespace zelk::demoshop
