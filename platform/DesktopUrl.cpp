// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DesktopUrl.h"

#include <glib.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace zelk {

namespace {

// Rebuilds a tel:, sms:, mailto: or geo: URL from the pieces it accepts, so the text of the input
// never passes through as a whole. reduce() has split() cut the URL into scheme, path and query,
// then hands these to the one function for that scheme. That function filters the path, and where
// the scheme takes fields, fields() picks them from the query and withFields() appends them.
// Cutting at separators comes before percent-decoding throughout, so an encoded separator counts
// as data and cannot start a new part. An absent result means that nothing is to be handed on.
struct Parts {
    std::string scheme;  // lower case
    // Both views point into the text given to split() and are still percent-encoded; a Parts must
    // not outlive that text.
    std::string_view path;
    std::string_view query;
};

// Absent without a colon, with nothing before it, or with anything but letters in the scheme. The
// scheme is lowered here so that reduce() can compare it exactly.
std::optional<Parts> split(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return std::nullopt;
    }
    Parts parts;
    for (char c : url.substr(0, colon)) {
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
        parts.scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::string_view rest = url.substr(colon + 1);
    // The fragment goes first: in "tel:1#a?b" the "?" belongs to the fragment and must not start a
    // query. Without a "#", find() gives npos and substr() keeps the whole rest.
    rest = rest.substr(0, rest.find('#'));
    const std::size_t question = rest.find('?');
    parts.path = rest.substr(0, question);
    if (question != std::string_view::npos) {
        parts.query = rest.substr(question + 1);
    }
    return parts;
}

// Percent-decoded; a "%" that starts no escape stays as it is, and "+" stays "+" (these schemes do not use
// the form encoding).
std::string decode(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must lie inside the text, so a trailing "%4" is copied as it is.
        // Decoding is a single pass: "%2541" gives "%41", not "A".
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            decoded +=
                static_cast<char>(std::strtol(std::string(text.substr(i + 1, 2)).c_str(), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// Every byte but the unreserved ones and those in allowed is escaped, so no kept value can end its field.
std::string escape(const std::string& text, const char* allowed) {
    // FALSE has the bytes of non-ASCII characters escaped as well. g_autofree releases GLib's
    // buffer after the return value has been copied from it.
    g_autofree char* escaped = g_uri_escape_string(text.c_str(), allowed, FALSE);
    return escaped;
}

// The first value of each wanted field, decoded, in the order of wanted.
std::vector<std::pair<std::string, std::string>> fields(std::string_view query,
                                                        std::initializer_list<const char*> wanted) {
    std::vector<std::pair<std::string, std::string>> found;
    // Scanning the query once per wanted name gives the result its fixed order. Names in wanted
    // must be lower case, as the keys are lowered before the comparison.
    for (const char* name : wanted) {
        std::string_view rest = query;
        for (;;) {
            const std::size_t amp = rest.find('&');
            const std::string_view field = rest.substr(0, amp);
            const std::size_t equals = field.find('=');
            std::string key = decode(field.substr(0, equals));
            for (char& c : key) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            // A field without "=" is passed over, and the search goes on. For
            // "subject&Subject=a&subject=b" the value is "a".
            if (key == name && equals != std::string_view::npos) {
                found.emplace_back(name, decode(field.substr(equals + 1)));
                break;
            }
            if (amp == std::string_view::npos) {
                break;
            }
            rest = rest.substr(amp + 1);
        }
    }
    return found;
}

// Names are appended unescaped, so they must be plain words; values have even "&" and "=" escaped.
// With nothing kept the URL stays without a "?".
std::string withFields(std::string url, const std::vector<std::pair<std::string, std::string>>& kept) {
    char separator = '?';
    for (const auto& [name, value] : kept) {
        url += separator;
        url += name + "=" + escape(value, "");
        separator = '&';
    }
    return url;
}

// A telephone number with its visual separators; absent without a digit.
std::optional<std::string> number(std::string_view text) {
    std::string kept;
    bool digit = false;
    // Parameters after ";" are cut off before decoding. Characters outside the accepted set, such
    // as spaces, are dropped rather than making the number fail.
    for (char c : decode(text.substr(0, text.find(';')))) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digit = true;
            kept += c;
        } else if (c == '+' || c == '*' || c == '#' || c == '-' || c == '.' || c == '(' || c == ')') {
            kept += c;
        }
    }
    if (!digit) {
        return std::nullopt;
    }
    // "#" is missing from the allowed set because a bare one would start a fragment: "12 34#"
    // becomes "1234%23".
    return escape(kept, "+*-.()");
}

// Checks the text as a number but returns it as written, so no digits are lost to rounding. It is
// not percent-decoded, and the characters it lets through need no escaping.
std::optional<std::string> coordinate(std::string_view text) {
    if (text.empty() || text.size() > 32) {
        return std::nullopt;
    }
    const std::string copy(text);
    char* end = nullptr;
    const double value = g_ascii_strtod(copy.c_str(), &end);
    // The parse must reach the end of the text, which turns down "1.5x" or "1-2", whose characters
    // alone would partly pass the loop below.
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    for (char c : copy) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-' && c != '+' && c != '.') {
            return std::nullopt;  // no "inf", "nan", hex or exponents
        }
    }
    return copy;
}

// Escaping the decoded path again keeps it from growing fields: "a%3Fcc=b" decodes to "a?cc=b" and
// leaves as "a%3Fcc%3Db", still a recipient.
std::optional<std::string> mailto(const Parts& parts) {
    return withFields("mailto:" + escape(decode(parts.path), "@,+!$'()*;:"),
                      fields(parts.query, {"subject", "body"}));
}

std::optional<std::string> tel(const Parts& parts) {
    const std::optional<std::string> kept = number(parts.path);
    if (!kept) {
        return std::nullopt;
    }
    return "tel:" + *kept;
}

std::optional<std::string> sms(const Parts& parts) {
    std::string numbers;
    std::string_view rest = parts.path;
    for (;;) {
        const std::size_t comma = rest.find(',');
        // An entry without a digit is skipped and the others stay: "12,x,34" gives "12,34". As the
        // list is split first, a ";" parameter ends only its own entry.
        if (const std::optional<std::string> kept = number(rest.substr(0, comma))) {
            numbers += (numbers.empty() ? "" : ",") + *kept;
        }
        if (comma == std::string_view::npos) {
            break;
        }
        rest = rest.substr(comma + 1);
    }
    if (numbers.empty()) {
        return std::nullopt;
    }
    return withFields("sms:" + numbers, fields(parts.query, {"body"}));
}

std::optional<std::string> geo(const Parts& parts) {
    // Parameters such as ";u=9" are dropped before the coordinates are split.
    const std::string_view place = parts.path.substr(0, parts.path.find(';'));
    std::string coordinates;
    std::size_t count = 0;
    std::string_view rest = place;
    for (;;) {
        const std::size_t comma = rest.find(',');
        const std::optional<std::string> value = coordinate(rest.substr(0, comma));
        // One bad or empty coordinate fails the whole URL, unlike an sms: entry, since leaving it
        // out would shift the others. "1,2,3,4" fails at its fourth.
        if (!value || ++count > 3) {
            return std::nullopt;
        }
        coordinates += (coordinates.empty() ? "" : ",") + *value;
        if (comma == std::string_view::npos) {
            break;
        }
        rest = rest.substr(comma + 1);
    }
    if (count < 2) {
        return std::nullopt;
    }
    return withFields("geo:" + coordinates, fields(parts.query, {"q"}));
}

}  // namespace

std::optional<std::string> DesktopUrl::reduce(std::string_view url) {
    const std::optional<Parts> parts = split(url);
    if (!parts) {
        return std::nullopt;
    }
    if (parts->scheme == "mailto") {
        return mailto(*parts);
    }
    if (parts->scheme == "tel") {
        return tel(*parts);
    }
    if (parts->scheme == "sms") {
        return sms(*parts);
    }
    if (parts->scheme == "geo") {
        return geo(*parts);
    }
    return std::nullopt;
}

}  // namespace zelk
