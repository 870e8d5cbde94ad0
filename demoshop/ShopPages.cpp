// SPDX-License-Identifier: GPL-3.0-or-later
#include "demoshop/ShopPages.h"

#include <initializer_list>
#include <utility>

#include "demoshop/HtmlTemplate.h"

namespace zelk::demoshop {

namespace {

using Product = Catalogue::Product;

// Builds the shop's HTML as strings from the loaded ShopData and the texts of one locale. A page
// method gathers its data, escapes the texts it shows, joins them into a content fragment and
// passes that to layout, which adds the locale links and renders the shared template; error500
// renders a template of its own instead. Lists of products go through productList. Methods that
// look something up by a key from the URL return an empty optional when nothing matches, and leave
// the status code to the caller. Nothing here changes the shop data.
std::string esc(const std::string& text) {
    return HtmlTemplate::escape(text);
}

// Puts values in place of "{name}" markers of a page text.
std::string fill(std::string text, std::initializer_list<std::pair<const char*, std::string>> values) {
    // Pairs are applied in the order given, so a later marker is also looked for in text that an
    // earlier value brought in. With n = 12, "{n} items" becomes "12 items"; a marker without a
    // pair stays as it is.
    for (const auto& [name, value] : values) {
        std::string marker = std::string("{") + name + "}";
        // The search resumes behind the inserted value. Without that, a value that contains its
        // own marker, such as "{q}" typed as the search text, would be replaced again without end.
        for (std::size_t at = text.find(marker); at != std::string::npos;
             at = text.find(marker, at + value.size())) {
            text.replace(at, marker.size(), value);
        }
    }
    return text;
}

// The first character of a UTF-8 text, for the coloured square beside a product.
std::string initial(const std::string& text) {
    if (text.empty()) {
        return text;
    }
    std::size_t length = 1;
    // UTF-8 continuation bytes have the form 10xxxxxx, which the mask 0xC0 isolates as 0x80. For
    // "É" (C3 89) the length grows to 2, while for "Table" it stays 1, so a multi-byte character
    // is not cut in half.
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        ++length;
    }
    return text.substr(0, length);
}

}  // namespace

// The content goes into the template as finished HTML, so callers must have escaped every text
// inside it. The locale links lead to the start page of the other locale, not to the same page in
// that locale.
std::string ShopPages::layout(const LocaleTexts& texts, const std::string& title,
                              const std::string& content) const {
    std::string links;
    for (const auto& locale : data_.locales()) {
        // The id and data-locale carry the locale code, and aria-current marks the link whose code
        // equals that of the page being built.
        links += "<a id=\"locale-" + locale.code + "\" href=\"/" + locale.code + "\" hreflang=\"" +
                 locale.code + "\" data-locale=\"" + locale.code + "\"" +
                 (locale.code == texts.code ? " aria-current=\"true\"" : "") + ">" +
                 esc(locale.switcherName) + "</a>\n";
    }
    return HtmlTemplate::render(data_.layoutTemplate(), {
                                                            {"lang", texts.code},
                                                            {"locale", texts.code},
                                                            {"title", title},
                                                            {"tagline", texts.text("tagline")},
                                                            {"basketTitle", texts.menu.at("basket")},
                                                            {"localeHeading", texts.text("localeHeading")},
                                                            {"localeLinks", links},
                                                            {"content", content},
                                                            {"testHooks", data_.testHooksScript()},
                                                        });
}

// Writes one list item per product, in the order given; an empty vector gives an empty list. The
// product id becomes part of the button's element id, so a product listed twice on a page would
// produce a duplicate id.
std::string ShopPages::productList(const LocaleTexts& texts,
                                   const std::vector<const Product*>& products) const {
    std::string html = "<ul class=\"products\">\n";
    for (const Product* product : products) {
        std::string id = std::to_string(product->id);
        // The first character is taken before escaping. The other way round, a name that begins
        // with an escaped character would be cut in the middle of its entity.
        html += "<li><span class=\"swatch\" aria-hidden=\"true\">" +
                esc(initial(texts.categoryName(product->category))) +
                "</span><div class=\"info\"><a href=\"/" + texts.code + Catalogue::href(*product) + "\">" +
                esc(product->name) + "</a><br><span class=\"price" + (product->onSale ? " sale" : "") +
                "\">" + esc(product->price) + "</span>" +
                (product->onSale ? "<span class=\"badge\">" + esc(texts.text("onSale")) + "</span>" : "") +
                "</div><button id=\"add-" + id + "\" class=\"add\" type=\"button\" data-add=\"" + id + "\">" +
                esc(texts.text("addToBasket")) + "</button></li>\n";
    }
    return html + "</ul>\n";
}

// Shows the first eight products on sale, in catalogue order, followed by a link for each
// category. The offers are pointers to the catalogue's own entries, not copies.
std::string ShopPages::start(const LocaleTexts& texts) const {
    std::vector<const Product*> offers;
    for (const auto& product : data_.catalogue().products(texts.code)) {
        // Once eight offers are collected the loop runs on without adding more; with fewer on sale
        // the list is simply shorter.
        if (product.onSale && offers.size() < 8) {
            offers.push_back(&product);
        }
    }
    std::string departments = "<ul class=\"plain\">\n";
    for (const auto& category : data_.catalogue().categories()) {
        departments += "<li><a href=\"/" + texts.code + "/products/" + category + "\">" +
                       esc(texts.categoryName(category)) + "</a></li>\n";
    }
    departments += "</ul>\n";
    std::string content = "<h1 id=\"heading\">" + esc(texts.text("welcomeHeading")) + "</h1>\n<p>" +
                          esc(texts.text("welcomeText")) + "</p>\n<h2>" + esc(texts.text("offersHeading")) +
                          "</h2>\n" + productList(texts, offers) + "<h2>" +
                          esc(texts.text("departmentsHeading")) + "</h2>\n" + departments;
    return layout(texts, texts.text("welcomeHeading"), content);
}

// Lists every category with its product count. The count comes from a fresh pass over the locale's
// products for each category, so the work grows with categories times products.
std::string ShopPages::products(const LocaleTexts& texts) const {
    std::string content = "<h1 id=\"heading\">" + esc(texts.text("productsHeading")) + "</h1>\n<p>" +
                          esc(texts.text("productsIntro")) + "</p>\n<ul class=\"plain\">\n";
    for (const auto& category : data_.catalogue().categories()) {
        std::size_t count = 0;
        for (const auto& product : data_.catalogue().products(texts.code)) {
            // A match adds 1 and anything else 0, so a category without products is still listed,
            // with the count 0.
            count += product.category == category ? 1 : 0;
        }
        content += "<li><a href=\"/" + texts.code + "/products/" + category + "\">" +
                   esc(texts.categoryName(category)) + "</a><br><span class=\"muted\">" +
                   esc(fill(texts.text("productCount"), {{"n", std::to_string(count)}})) + " – " +
                   esc(texts.categories.at(category).second) + "</span></li>\n";
    }
    return layout(texts, texts.text("productsHeading"), content + "</ul>\n");
}

// Empty in two cases: the locale has no texts for the category, or none of its products belong to
// it. The first check has to come before categoryName and categories.at, which are used with the
// same key further down.
std::optional<std::string> ShopPages::department(const LocaleTexts& texts,
                                                 const std::string& category) const {
    if (!texts.categories.count(category)) {
        return std::nullopt;
    }
    std::vector<const Product*> products;
    for (const auto& product : data_.catalogue().products(texts.code)) {
        if (product.category == category) {
            products.push_back(&product);
        }
    }
    if (products.empty()) {
        return std::nullopt;
    }
    std::string name = texts.categoryName(category);
    std::string content = "<h1 id=\"heading\">" + esc(name) + "</h1>\n<p>" +
                          esc(texts.categories.at(category).second) + "</p>\n" + productList(texts, products);
    return layout(texts, name, content);
}

// Shows up to three products under each category heading; a category in which no product qualifies
// keeps its heading above an empty list.
std::string ShopPages::catalogue(const LocaleTexts& texts) const {
    std::string content = "<h1 id=\"heading\">" + esc(texts.text("catalogueHeading")) + "</h1>\n<p>" +
                          esc(texts.text("catalogueIntro")) + "</p>\n";
    const auto& all = data_.catalogue().products(texts.code);
    for (const auto& category : data_.catalogue().categories()) {
        std::vector<const Product*> featured;
        for (const auto& product : all) {
            // The remainder test picks ids 1, 21, 41 and so on, which spreads the choice over the
            // range instead of taking neighbours. Of the matches 1, 21, 41 and 61 in one category,
            // the first three are shown.
            if (product.category == category && featured.size() < 3 && product.id % 20 == 1) {
                featured.push_back(&product);
            }
        }
        content += "<h2><a href=\"/" + texts.code + "/products/" + category + "\">" +
                   esc(texts.categoryName(category)) + "</a></h2>\n" + productList(texts, featured);
    }
    return layout(texts, texts.text("catalogueHeading"), content);
}

// No basket is held here: the count is written as a fixed 0, and the data-basket-count and
// data-empty-basket attributes mark the elements for a script to find.
std::string ShopPages::basket(const LocaleTexts& texts) const {
    std::string content =
        "<h1 id=\"heading\">" + esc(texts.text("basketHeading")) + "</h1>\n<p>" +
        esc(texts.text("basketCount")) +
        " <strong data-basket-count>0</strong></p>\n<p><button id=\"empty-basket\" type=\"button\" "
        "data-empty-basket>" +
        esc(texts.text("emptyBasket")) + "</button></p>\n<p class=\"muted\">" +
        esc(texts.text("basketHint")) + "</p>\n";
    return layout(texts, texts.text("basketHeading"), content);
}

// The query must already be decoded UTF-8. It is put into the sentence raw and the whole sentence
// is then escaped once; escaping the query beforehand as well would show "&" as "&amp;" on the
// page.
std::string ShopPages::search(const LocaleTexts& texts, const std::string& query) const {
    auto results = data_.catalogue().search(texts.code, query, 100);
    std::string content = "<h1 id=\"heading\">" + esc(texts.text("searchHeading")) + "</h1>\n";
    if (results.empty()) {
        content += "<p>" + esc(fill(texts.text("searchNoResults"), {{"q", query}})) + "</p>\n";
    } else {
        // n is filled in before q, so a query that contains "{n}" is shown as typed. The number is
        // the size of the returned list.
        content +=
            "<p class=\"muted\">" +
            esc(fill(texts.text("searchSummary"), {{"n", std::to_string(results.size())}, {"q", query}})) +
            "</p>\n" + productList(texts, results);
    }
    return layout(texts, texts.text("searchHeading"), content);
}

// An id that this locale's catalogue does not hold gives an empty result, which
// ShopSite::localePage turns into the not-found page.
std::optional<std::string> ShopPages::product(const LocaleTexts& texts, int id) const {
    const Product* product = data_.catalogue().find(texts.code, id);
    if (!product) {
        return std::nullopt;
    }
    // This is the translated name for display; the link at the end of the page uses
    // product->category, the untranslated key that department compares with.
    std::string category = texts.categoryName(product->category);
    std::string content =
        "<h1 id=\"heading\">" + esc(product->name) + "</h1>\n<p class=\"price" +
        (product->onSale ? " sale" : "") + "\">" + esc(product->price) +
        (product->onSale ? "<span class=\"badge\">" + esc(texts.text("onSale")) + "</span>" : "") +
        "</p>\n<p>" +
        esc(fill(texts.text("productText"), {{"name", product->name}, {"category", category}})) +
        "</p>\n<p class=\"muted\">" + esc(texts.text("articleNumber")) + " " + std::to_string(product->id) +
        "</p>\n<p><button id=\"add-" + std::to_string(product->id) +
        "\" class=\"add\" type=\"button\" data-add=\"" + std::to_string(product->id) + "\">" +
        esc(texts.text("addToBasket")) + "</button></p>\n<p><a href=\"/" + texts.code + "/products/" +
        product->category + "\">" + esc(category) + "</a></p>\n";
    return layout(texts, product->name, content);
}

std::string ShopPages::stores(const LocaleTexts& texts) const {
    std::string content =
        "<h1 id=\"heading\">" + esc(texts.text("storesHeading")) + "</h1>\n<ul class=\"plain\">\n";
    const auto& stores = data_.stores().stores();
    // The loop counts over the full store list because openingHours takes the store's position in
    // it. Counting just the stores that are shown would pass a different position: if stores 0 and
    // 1 are skipped, the first one shown still has position 2.
    for (std::size_t position = 0; position < stores.size(); ++position) {
        const auto& store = stores[position];
        // Left out are stores of another country and those flagged with the "noLocation" quirk.
        if (store.country != texts.country || store.quirks.count("noLocation")) {
            continue;
        }
        std::string address;
        // Each line is escaped on its own, so the line breaks put between them remain markup. The
        // separator is added once there is text before it, so there is none at the start.
        for (const auto& line : store.address) {
            address += (address.empty() ? "" : "<br>") + esc(line);
        }
        std::string hours;
        // Joins the pairs in the order openingHours returns them, for example "Mon 9-18, Tue
        // 9-18".
        for (const auto& [day, time] : data_.stores().openingHours(store, position, texts)) {
            hours += (hours.empty() ? "" : ", ") + esc(day) + " " + esc(time);
        }
        content += "<li><strong>" + esc(store.name) + "</strong><br>" + address +
                   "<br><span class=\"muted\">" + esc(texts.text("openingHours")) + ": " + hours + "<br>" +
                   esc(texts.text("phone")) + ": " + esc(store.phone) + "</span></li>\n";
    }
    return layout(texts, texts.text("storesHeading"), content + "</ul>\n");
}

// Takes the first page of the locale whose slug matches exactly; the body entries become one
// paragraph each.
std::optional<std::string> ShopPages::info(const LocaleTexts& texts, const std::string& slug) const {
    for (const auto& page : texts.moreItems) {
        if (page.slug == slug) {
            std::string content = "<h1 id=\"heading\">" + esc(page.title) + "</h1>\n";
            for (const auto& paragraph : page.body) {
                content += "<p>" + esc(paragraph) + "</p>\n";
            }
            return layout(texts, page.title, content);
        }
    }
    return std::nullopt;
}

// Builds just the HTML; ShopSite sends it with status 404.
std::string ShopPages::notFound(const LocaleTexts& texts) const {
    std::string content = "<h1 id=\"heading\">" + esc(texts.text("notFoundHeading")) + "</h1>\n<p>" +
                          esc(texts.text("notFoundText")) + "</p>\n<p><a href=\"/" + texts.code + "\">" +
                          esc(texts.text("home")) + "</a></p>\n";
    return layout(texts, texts.text("notFoundHeading"), content);
}

std::string ShopPages::chooser() const {
    const LocaleTexts* english = data_.locale("en-GB");
    // The page belongs to no locale, so its frame uses the en-GB texts, or the first locale's if
    // there is no en-GB. At least one locale must be loaded, because front() on an empty vector is
    // undefined.
    const LocaleTexts& texts = english ? *english : data_.locales().front();
    std::string content = "<h1 id=\"heading\">Zelk</h1>\n<ul class=\"plain\">\n";
    for (const auto& locale : data_.locales()) {
        // The ids start with "choose-" because layout puts its own "locale-" links on the same
        // page, and element ids must be unique.
        content += "<li><a id=\"choose-" + locale.code + "\" href=\"/" + locale.code + "\" data-locale=\"" +
                   locale.code + "\">" + esc(locale.switcherName) + "</a></li>\n";
    }
    return layout(texts, "Zelk", content + "</ul>\n");
}

// Takes no locale texts and bypasses layout, so this page has neither the locale links nor the
// test hooks script that layout fills in.
std::string ShopPages::error500(const std::string& path) const {
    return HtmlTemplate::render(data_.error500Template(), {{"path", path}});
}

}  // namespace zelk::demoshop
