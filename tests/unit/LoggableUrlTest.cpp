// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/LoggableUrl.h"

namespace zelk {
namespace {

TEST(LoggableUrlTest, KeepsSchemeHostPortAndPathOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://m.shop.example/cart?session=abc123#top", "https://m.shop.example/cart"},
        {"http://127.0.0.1:8088/appsettings.json", "http://127.0.0.1:8088/appsettings.json"},
        {"https://user:secret@m.shop.example/account", "https://m.shop.example/account"},
        {"http://m.shop.example/autosuggest/soffa%2520bord?lang=sv",
         "http://m.shop.example/autosuggest/soffa%2520bord"},
        {"https://[::1]:8443/p?q=1", "https://[::1]:8443/p"},
        {"https://m.shop.example", "https://m.shop.example"},
        // Not absolute URLs: cut at the query all the same.
        {"/search?q=my+name", "/search"},
        {"not a url?token=x", "not a url"},
        {"", ""},
    };
    for (const auto& [url, expected] : cases) {
        EXPECT_EQ(loggableUrl(url), expected) << url;
    }
}

}  // namespace
}  // namespace zelk
