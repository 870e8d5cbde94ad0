// SPDX-License-Identifier: GPL-3.0-or-later
#include "demoshop/ShopSite.h"

#include <charconv>
#include <ctime>

#include "demoshop/UrlText.h"

namespace zelk::demoshop {

namespace {

using Json = nlohmann::ordered_json;

// Turns a parsed request into a response for the whole shop. RequestTarget::parse splits and
// decodes the target first; ShopSite::handle then tries the fixed routes by segment count and
// first segment, and after them a locale code, which leads to localePage and the HTML of
// ShopPages. A response either owns its body or points to a string held by the shop data or the
// tiles, so those must outlive it. The handlers are const and keep nothing between requests; the
// chosen locale is remembered in a cookie on the client.
const char* const kHtml = "text/html; charset=utf-8";
const char* const kJson = "application/json; charset=utf-8";
const char* const kText = "text/plain; charset=utf-8";

// Adds Cache-Control: no-cache to whatever it builds. Responses that may be cached, the tiles and
// static files, are therefore put together by hand; adding their own header here would send two.
ShopResponse answer(int status, const char* contentType, std::string body) {
    ShopResponse response;
    response.status = status;
    response.contentType = contentType;
    response.body = std::move(body);
    response.headers.emplace_back("Cache-Control", "no-cache");
    return response;
}

ShopResponse jsonAnswer(int status, const Json& json) {
    // Compact output with UTF-8 left unescaped. The replace handler writes U+FFFD for invalid
    // UTF-8 bytes, where the default handler would throw.
    return answer(status, kJson, json.dump(-1, ' ', false, Json::error_handler_t::replace));
}

ShopResponse jsonError(int status, const std::string& message) {
    return jsonAnswer(status, Json{{"error", message}});
}

// Accepts a whole, non-negative decimal int and nothing else: "12" gives 12 and "007" gives 7,
// while "", "12a", "+5", "-1" and a value too large for int give no result.
std::optional<int> number(std::string_view text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character that does not fit, so the end pointer must
    // be compared to refuse "12a".
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || value < 0) {
        return std::nullopt;
    }
    return value;
}

// Tells whether a cookie of this name is present, whatever its value. The header is cut at each
// ";" and leading spaces are dropped, so "a=1; currentLocale=en-GB" is recognised.
bool hasCookie(const std::string& header, std::string_view name) {
    std::size_t start = 0;
    while (start < header.size()) {
        std::size_t end = header.find(';', start);
        if (end == std::string::npos) {
            end = header.size();
        }
        std::string_view pair(header.data() + start, end - start);
        while (!pair.empty() && pair.front() == ' ') {
            pair.remove_prefix(1);
        }
        // The "=" must follow directly, so a longer name such as "currentLocale2" does not match.
        // The size check comes first to keep the index inside the pair.
        if (pair.substr(0, name.size()) == name && pair.size() > name.size() && pair[name.size()] == '=') {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// A cookie the page script can read, kept for a year.
std::string persistentCookie(const std::string& name, const std::string& value) {
    // 365 * 24 * 3600 is 31,536,000 seconds, the same figure as Max-Age below; the two must be
    // changed together.
    std::time_t expiry = std::time(nullptr) + 365L * 24 * 3600;
    std::tm parts{};
    // gmtime_r fills the caller's own struct, unlike gmtime with its shared static buffer, so
    // concurrent requests do not overwrite each other's date.
    gmtime_r(&expiry, &parts);
    char date[64];
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return name + "=" + value + "; Expires=" + date + "; Max-Age=31536000; Path=/; SameSite=Lax";
}

}  // namespace

// Splits on "/" before decoding, so a slash that appears through decoding stays inside its
// segment. "/en-GB/products/?q=1#x" gives the segments "en-GB" and "products", the path
// "/en-GB/products/" and the query "q=1". The result is empty for a target that does not start
// with "/", has a broken escape, or contains a segment refused below.
std::optional<RequestTarget> RequestTarget::parse(std::string_view target) {
    if (target.empty() || target.front() != '/') {
        return std::nullopt;
    }
    std::size_t mark = target.find_first_of("?#");
    std::string_view rawPath = target.substr(0, mark);
    RequestTarget result;
    // A "#" that comes before any "?" starts a fragment, so a question mark behind it does not
    // begin a query.
    if (mark != std::string_view::npos && target[mark] == '?') {
        std::string_view query = target.substr(mark + 1);
        result.query = std::string(query.substr(0, query.find('#')));
    }
    std::size_t start = 1;
    while (true) {
        std::size_t end = rawPath.find('/', start);
        std::string_view raw =
            rawPath.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        auto segment = UrlText::decode(raw, false);
        // The dot segments and the backslash are checked after decoding, so their escaped forms
        // are refused too.
        if (!segment || *segment == "." || *segment == ".." || segment->find('\\') != std::string::npos) {
            return std::nullopt;
        }
        // The path must be extended first, because the next line moves the segment's text away.
        result.path += "/" + *segment;
        result.segments.push_back(std::move(*segment));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    // A trailing slash leaves one empty segment at the end, and dropping it makes "/en-GB/" route
    // like "/en-GB". For "/" the list becomes empty, which handle answers with the chooser. Empty
    // segments in the middle, as in "/a//b", are kept.
    if (!result.segments.empty() && result.segments.back().empty()) {
        result.segments.pop_back();
    }
    return result;
}

// Decides by the first segment alone and does not check that the page exists; an unknown path also
// counts as a page.
bool ShopSite::isPage(const RequestTarget& target) {
    if (target.segments.empty()) {
        return true;
    }
    const std::string& first = target.segments.front();
    return !(first == "appsettings.json" || first == "api" || first == "_control" || first == "tiles");
}

// The order of the tests matters: fixed routes come before the locale lookup, and a path that fits
// none of them, such as "/static/a/b", ends as a 404 page. HEAD takes the same way as GET and gets
// the body filled in as well.
ShopResponse ShopSite::handle(const ShopRequest& request, bool acceptsGzip) const {
    if (request.method != "GET" && request.method != "HEAD") {
        ShopResponse response = answer(405, kText, "Method Not Allowed\n");
        response.headers.emplace_back("Allow", "GET, HEAD");
        return response;
    }
    const auto& segments = request.target.segments;
    if (segments.empty()) {
        return answer(200, kHtml, pages_.chooser());
    }
    const std::string& first = segments[0];
    if (segments.size() == 1 && first == "appsettings.json") {
        return settingsDocument(request);
    }
    if (segments.size() == 2 && first == "api" && segments[1] == "autosuggest") {
        return autosuggest(request);
    }
    if (segments.size() == 2 && first == "api" && segments[1] == "stores") {
        return storeDirectory(request, acceptsGzip);
    }
    if (segments.size() == 2 && first == "static") {
        return staticFile(segments[1]);
    }
    if (segments.size() == 4 && first == "tiles") {
        const std::string* png = tiles_.tile(segments[1], segments[2], segments[3]);
        if (!png) {
            return answer(404, kText, "Not Found\n");
        }
        ShopResponse response;
        response.contentType = "image/png";
        response.sharedBody = png;
        response.headers.emplace_back("Cache-Control", "max-age=86400");
        return response;
    }
    if (segments.size() == 2 && first == "redirect") {
        return redirect(request, acceptsGzip);
    }
    if (const LocaleTexts* texts = data_.locale(first)) {
        ShopResponse response = localePage(request, *texts);
        // The cookie is set when the client has none, on error pages of the locale too. An
        // existing one is left alone, even if it names another locale.
        if (!hasCookie(request.cookieHeader, "currentLocale")) {
            response.headers.emplace_back("Set-Cookie", persistentCookie("currentLocale", texts->code));
        }
        return response;
    }
    const LocaleTexts* english = data_.locale("en-GB");
    return answer(404, kHtml, pages_.notFound(english ? *english : data_.locales().front()));
}

// Builds one object per locale, keyed by its code. ordered_json keeps members in the order they
// are inserted, so moving a statement here changes the order in the document.
ShopResponse ShopSite::settingsDocument(const ShopRequest& request) const {
    const std::string& base = request.baseUrl;
    Json document = Json::object();
    for (const auto& texts : data_.locales()) {
        std::string root = base + "/" + texts.code;
        auto entry = [&](const char* key, const std::string& path) {
            return Json{{"title", texts.menu.at(key)}, {"url", root + path}};
        };
        Json items = Json::array();
        for (const auto& page : texts.moreItems) {
            items.push_back(Json{{"title", page.title}, {"url", root + "/info/" + page.slug}});
        }
        Json menu = {
            {"products", entry("products", "/products")},
            {"stores", entry("stores", "/stores")},
            {"basket", entry("basket", "/basket")},
            {"catalogue", entry("catalogue", "/catalogue")},
            {"more", Json{{"title", texts.menu.at("more")}, {"items", items}}},
        };
        Json locale = Json::object();
        // The menu is a single object wrapped in an array, not an array of entries.
        locale["menu"] = Json::array({menu});
        locale["urlHost"] = root;
        locale["urlAutosuggest"] = base + "/api/autosuggest?locale=" + texts.code + "&q=";
        // The "%s" goes out literally, as the place where the client puts its search text.
        locale["urlSearch"] = root + "/search?q=%s";
        for (const auto& [key, value] : texts.labels) {
            if (key == "labelHolidayHours") {
                // Keeps the members in the order the app's settings list them.
                locale["urlStoreLocator"] = base + "/api/stores?locale=" + texts.code;
            }
            locale[key] = value;
        }
        document[texts.code] = std::move(locale);
    }
    return jsonAnswer(200, document);
}

// A missing parameter means en-GB; a broken escape or an unknown code gives null and a 404 in
// error. When a locale is found, error is left untouched, so callers must test the pointer and not
// the response.
const LocaleTexts* ShopSite::localeParameter(const ShopRequest& request, ShopResponse& error) const {
    auto raw = UrlText::rawParameter(request.target.query, "locale");
    std::optional<std::string> code = raw ? UrlText::decode(*raw) : std::optional<std::string>("en-GB");
    const LocaleTexts* texts = code ? data_.locale(*code) : nullptr;
    if (!texts) {
        error = jsonError(404, "unknown locale");
    }
    return texts;
}

ShopResponse ShopSite::autosuggest(const ShopRequest& request) const {
    ShopResponse error;
    const LocaleTexts* texts = localeParameter(request, error);
    if (!texts) {
        return error;
    }
    // The app escapes its text twice; a client that escapes once still gets an answer.
    std::string text(UrlText::rawTrailingParameter(request.target.query, "q").value_or(""));
    // Text escaped twice needs both passes: "50%2525" becomes "50%25" and then "50%". Text escaped
    // once, "50%25", is "50%" after the first pass; the second fails on the bare "%" and the text
    // stays as it is. Only a failure in the first pass is the client's error.
    for (int pass = 0; pass < 2; ++pass) {
        if (auto decoded = UrlText::decode(text)) {
            text = std::move(*decoded);
        } else if (pass == 0) {
            return jsonError(400, "broken escape in q");
        }
    }
    Json suggestions = Json::array();
    for (const auto* product : data_.catalogue().search(texts->code, UrlText::toUtf8(text), 10)) {
        // onsale is sent as the text "true" or "false", not as a JSON boolean.
        suggestions.push_back(Json{{"productname", product->name},
                                   {"onsale", product->onSale ? "true" : "false"},
                                   {"price", product->price},
                                   {"href", Catalogue::href(*product)}});
    }
    return jsonAnswer(200, Json{{"productList", Json{{"byProduct", suggestions}}}});
}

ShopResponse ShopSite::storeDirectory(const ShopRequest& request, bool acceptsGzip) const {
    ShopResponse response;
    const LocaleTexts* texts = localeParameter(request, response);
    if (!texts) {
        return response;
    }
    // Until here the response served to receive the error from localeParameter; now it is replaced
    // by the real answer.
    response = answer(200, kJson, std::string());
    // The response stores the address of a string owned by the store directory, so the large
    // document is not copied. With gzip both forms are attached, and the plain body stays
    // available.
    response.sharedBody = &data_.stores().document(*texts, false);
    if (acceptsGzip) {
        response.sharedGzipBody = &data_.stores().document(*texts, true);
    }
    return response;
}

// The name is just a key into the files loaded at start and is never joined to a path on disk.
ShopResponse ShopSite::staticFile(const std::string& name) const {
    const ShopData::StaticFile* file = data_.staticFile(name);
    if (!file) {
        return answer(404, kText, "Not Found\n");
    }
    ShopResponse response;
    response.contentType = file->contentType;
    response.sharedBody = &file->bytes;
    response.headers.emplace_back("Cache-Control", "max-age=3600");
    return response;
}

// Counts down through real redirects: "/redirect/2?to=/en-GB" answers 302 to "/redirect/1", that
// one to "/redirect/0", and the last serves /en-GB itself. N is thus the number of 302 answers
// before the page.
ShopResponse ShopSite::redirect(const ShopRequest& request, bool acceptsGzip) const {
    auto hops = number(request.target.segments[1]);
    if (!hops || *hops > kMaximumRedirectHops) {
        return answer(400, kText, "Bad Request: /redirect/N takes 0 to 100 hops\n");
    }
    auto rawTo = UrlText::rawParameter(request.target.query, "to");
    // Without a "to" the chain ends at "/", the chooser page. The tests below look at the decoded
    // value.
    std::optional<std::string> to = rawTo ? UrlText::decode(*rawTo) : std::optional<std::string>("/");
    // Only paths of this shop, and no chain inside a chain.
    if (!to || to->empty() || to->front() != '/' || to->compare(0, 2, "//") == 0 ||
        to->compare(0, 10, "/redirect/") == 0 || to->compare(0, 10, "/_control/") == 0) {
        return answer(400, kText, "Bad Request: to must be a path of this shop\n");
    }
    if (*hops > 0) {
        // The decoded target is escaped again for the next hop; otherwise a "?" or "&" in it would
        // be read as part of the redirect's own query.
        std::string location = request.baseUrl + "/redirect/" + std::to_string(*hops - 1) +
                               "?to=" + UrlText::encodeComponent(*to);
        ShopResponse response = answer(302, kText, "Found: " + location + "\n");
        response.headers.emplace_back("Location", location);
        return response;
    }
    auto target = RequestTarget::parse(*to);
    if (!target) {
        return answer(400, kText, "Bad Request\n");
    }
    // The copy keeps method, cookies and base URL and exchanges just the target, so the final page
    // is answered as if it had been requested directly.
    ShopRequest inner = request;
    inner.rawTarget = *to;
    inner.target = std::move(*target);
    return handle(inner, acceptsGzip);
}

// Routes by segment count and second segment; the count is tested before segments[2] is read.
// Whatever leaves page empty, be it an unknown route, department, slug or product id, ends in the
// same 404 in the locale's language.
ShopResponse ShopSite::localePage(const ShopRequest& request, const LocaleTexts& texts) const {
    const auto& segments = request.target.segments;
    std::size_t count = segments.size();
    const std::string second = count > 1 ? segments[1] : std::string();
    std::optional<std::string> page;
    if (count == 1) {
        page = pages_.start(texts);
    } else if (count == 2 && second == "products") {
        page = pages_.products(texts);
    } else if (count == 3 && second == "products") {
        page = pages_.department(texts, segments[2]);
    } else if (count == 2 && second == "catalogue") {
        page = pages_.catalogue(texts);
    } else if (count == 2 && second == "basket") {
        page = pages_.basket(texts);
    } else if (count == 2 && second == "stores") {
        page = pages_.stores(texts);
    } else if (count == 2 && second == "search") {
        // The search text arrives escaped once, in ISO-8859-1; UTF-8 from a browser's address bar
        // is read as UTF-8.
        std::string raw(UrlText::rawTrailingParameter(request.target.query, "q").value_or(""));
        // One decoding pass here, where autosuggest makes two. A missing q becomes an empty search
        // text, not an error.
        auto query = UrlText::decode(raw);
        if (!query) {
            return answer(400, kText, "Bad Request: broken escape in q\n");
        }
        page = pages_.search(texts, UrlText::toUtf8(*query));
    } else if (count == 3 && second == "product") {
        // Something like "12x" is no number, so page stays empty and the answer is the 404 page.
        if (auto id = number(segments[2])) {
            page = pages_.product(texts, *id);
        }
    } else if (count == 3 && second == "info") {
        page = pages_.info(texts, segments[2]);
    }
    if (!page) {
        return answer(404, kHtml, pages_.notFound(texts));
    }
    return answer(200, kHtml, std::move(*page));
}

}  // namespace zelk::demoshop
