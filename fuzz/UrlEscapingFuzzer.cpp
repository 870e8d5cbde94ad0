// SPDX-License-Identifier: GPL-3.0-or-later
// The search texts' escaping and the URLs made from them: an escaped text holds URL characters only, and
// the autosuggest form is the search form of UTF-8 with each "%" written "%25".
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "search/SearchUrls.h"
#include "search/UrlEscaping.h"

namespace {

bool onlyUrlCharacters(const std::string& text) {
    for (unsigned char c : text) {
        if (c <= ' ' || c >= 0x7F) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelk;
    const auto [prefix, text] = fuzz::splitFirstLine(fuzz::bytesOf(data, size));
    const std::optional<std::string> latin1 = UrlEscaping::escape(text, UrlEscaping::Encoding::Latin1);
    const std::optional<std::string> utf8 = UrlEscaping::escape(text, UrlEscaping::Encoding::Utf8);
    for (const std::optional<std::string>* escaped : {&latin1, &utf8}) {
        if (*escaped && !onlyUrlCharacters(**escaped)) {
            fuzz::broken("an escaped text with a character that is no URL character");
        }
    }
    if (const std::optional<std::string> twice = UrlEscaping::autosuggestQuery(text)) {
        std::string expected;
        for (char c : utf8.value_or("")) {
            expected += c == '%' ? std::string("%25") : std::string(1, c);
        }
        if (!utf8 || *twice != expected) {
            fuzz::broken("the second pass changed more than the percent signs");
        }
    }
    SearchUrls::searchPageURL(prefix, text);
    SearchUrls::autosuggestURL(prefix, text);
    return 0;
}
