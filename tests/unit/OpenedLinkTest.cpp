// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/OpenedLink.h"

#include <gtest/gtest.h>

namespace zelk {
namespace {

// Each row gives OpenedLink::target a link and the shop's address, if there is one, and expects
// the window, the browser or nowhere. Web links on the shop's own scheme, host and port go to the
// window, other web links go to the browser, and the remaining inputs open nowhere.
TEST(OpenedLink, OnlyThePagesOfTheShopsOwnSiteOpenInTheWindow) {
    using Target = OpenedLink::Target;
    // The path /se plays no part in the match, as the row with /fi/ also expects the window.
    const std::optional<std::string> shop = "https://m.shop.example/se";
    const struct {
        const char* url;
        std::optional<std::string> shopHost;
        Target target;
    } cases[] = {
        {"https://m.shop.example/se/p/1", shop, Target::window},
        {"https://M.Shop.Example:443/fi/", shop, Target::window},  // case and default port
        {"http://m.shop.example/se/p/1", shop, Target::browser},   // another port
        {"https://m.shop.example:8443/se", shop, Target::browser},
        {"https://shop.example/se", shop, Target::browser},  // the parent domain is another site
        {"https://m.shop.example.evil.invalid/", shop, Target::browser},
        {"https://user@evil.invalid/m.shop.example", shop, Target::browser},
        {"https://m.shop.example/se", std::nullopt, Target::browser},  // no settings yet
        {"https://m.shop.example/se", std::string("javascript:1"), Target::browser},
        {"file:///etc/passwd", shop, Target::nowhere},
        {"javascript:alert(1)", shop, Target::nowhere},
        {"zelk://product/1", shop, Target::nowhere},
        {"not a url", shop, Target::nowhere},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenedLink::target(c.url, c.shopHost), c.target) << c.url;
    }
}

}  // namespace
}  // namespace zelk
