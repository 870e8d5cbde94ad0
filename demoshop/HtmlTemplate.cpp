// SPDX-License-Identifier: GPL-3.0-or-later
#include "demoshop/HtmlTemplate.h"

#include <glib.h>

namespace zelk::demoshop {

// Fills the placeholders of a template in one pass from left to right and copies the text between
// them unchanged. Inserted values go straight to the output and aren't scanned again, so braces
// inside a value stay plain text. escape() has GLib do the HTML escaping.
std::string HtmlTemplate::render(std::string_view source, const std::map<std::string, std::string>& values) {
    std::string out;
    out.reserve(source.size() * 2);
    std::size_t position = 0;
    while (position < source.size()) {
        std::size_t open = source.find("{{", position);
        if (open == std::string_view::npos) {
            break;
        }
        bool raw = source.compare(open, 3, "{{{") == 0;
        std::string_view closing = raw ? "}}}" : "}}";
        std::size_t nameStart = open + (raw ? 3 : 2);
        std::size_t close = source.find(closing, nameStart);
        if (close == std::string_view::npos) {
            // An opening without its closing braces isn't an error: the append after the loop
            // copies it and the rest as they are.
            break;
        }
        out.append(source.substr(position, open - position));
        auto found = values.find(std::string(source.substr(nameStart, close - nameStart)));
        if (found != values.end()) {
            out += raw ? found->second : escape(found->second);
        }
        position = close + closing.size();
    }
    out.append(source.substr(position));
    return out;
}

std::string HtmlTemplate::escape(std::string_view text) {
    gchar* escaped = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
    std::string out(escaped);
    // GLib allocated the text, so it has to be released with g_free once copied.
    g_free(escaped);
    return out;
}

}  // namespace zelk::demoshop
