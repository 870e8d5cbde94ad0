// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ContextMenuRules.h"

#include <gtest/gtest.h>

#include <utility>

namespace zelk {
namespace {

using Entry = ContextMenuRules::Entry;

// Of the entries tried, only other is dropped; an entry that is to stay in the menu needs a kind
// of its own that keeps() accepts.
TEST(ContextMenuRules, OnlyWhatWorksInTheAppStays) {
    for (const Entry entry : {Entry::openLink, Entry::copyLinkAddress, Entry::copy, Entry::cut, Entry::paste,
                              Entry::selectAll, Entry::spelling}) {
        EXPECT_TRUE(ContextMenuRules::keeps(entry)) << static_cast<int>(entry);
    }
    EXPECT_FALSE(ContextMenuRules::keeps(Entry::other));
}

TEST(ContextMenuRules, WebLinksAloneOpenInTheBrowser) {
    const std::pair<const char*, bool> cases[] = {
        {"https://shop.example/sv-SE/offers", true},
        {"HTTP://shop.example/", true},
        {"tel:+4685554012", false},
        {"mailto:x@example.com", false},
        {"file:///etc/hostname", false},
        {"javascript:alert(1)", false},
        {"data:text/html,x", false},
        {"/relative", false},
    };
    for (const auto& [url, opens] : cases) {
        EXPECT_EQ(ContextMenuRules::opensInBrowser(url), opens) << url;
    }
}

}  // namespace
}  // namespace zelk
