// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelk {

// Percent-escaping of search texts. ASCII letters, digits and the marks - _ . ! ~ * ' ( ) ; / ? : @ & = + $ ,
// pass unchanged, so "&", "=", "+", "/" and "?" typed by the user reach the query as they are; every other
// character becomes its bytes in the encoding, each written %XX with upper-case hex. A character the
// encoding cannot represent, or input that is not UTF-8, makes the result absent.
class UrlEscaping {
  public:
    enum class Encoding { Latin1, Utf8 };

    static std::optional<std::string> escape(std::string_view utf8, Encoding encoding);

    // The search page's form: ISO-8859-1, escaped once, with "&", "=" and "+" escaped as well, so that the
    // text stays one query value.
    static std::optional<std::string> searchQuery(std::string_view utf8);
    // The autosuggest service's form: UTF-8, escaped twice (the second pass turns each "%" into "%25").
    static std::optional<std::string> autosuggestQuery(std::string_view utf8);
};

}  // namespace zelk
