// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DesktopUrl.h"

#include <gtest/gtest.h>

namespace zelk::testing {
namespace {

// DesktopUrl::reduce rebuilds a mailto, sms, tel or geo URL from the parts it accepts and gives
// nothing for other schemes or a malformed address. The table pairs each URL with the exact text
// handed on, and each result is then reduced a second time.
TEST(DesktopUrl, OnlyTheAddressPartGoesToTheHandler) {
    struct Case {
        const char* url;
        std::optional<std::string> handed;
    };
    // Accepted query fields come out in a fixed order and the first of a repeated one wins:
    // "body=a&body=b&subject=s" becomes "subject=s&body=a". In a tel number an escaped space is
    // removed and everything from ";" on is dropped, so "+46-8-555%204012;ext=12" gives
    // "+46-8-5554012". A geo address takes two or three plain decimal numbers: one, four, "nan" or
    // "1e3" refuse the whole URL.
    const Case cases[] = {
        {"mailto:service@shop.example", "mailto:service@shop.example"},
        {"MAILTO:a@shop.example,b@shop.example?subject=Order%2012&body=Hello%0D%0Athere",
         "mailto:a@shop.example,b@shop.example?subject=Order%2012&body=Hello%0D%0Athere"},
        // Attachments, hidden recipients and other headers never reach the mail client.
        {"mailto:x@y.example?attach=/home/user/.ssh/id_rsa", "mailto:x@y.example"},
        {"mailto:x@y.example?ATTACHMENT=%2Fetc%2Fpasswd&subject=Hi&bcc=spy@evil.example&X-Mailer=1#frag",
         "mailto:x@y.example?subject=Hi"},
        {"mailto:x@y.example?body=a&body=b&subject=s", "mailto:x@y.example?subject=s&body=a"},
        // A value cannot smuggle another field in: it is escaped again.
        {"mailto:x@y.example?subject=a%26attach%3D%2Fetc%2Fpasswd",
         "mailto:x@y.example?subject=a%26attach%3D%2Fetc%2Fpasswd"},
        {"mailto:x%3Fattach%3D%2Fetc@y.example", "mailto:x%3Fattach%3D%2Fetc@y.example"},
        {"mailto:?subject=Feedback", "mailto:?subject=Feedback"},
        {"tel:+46-8-555%204012;ext=12?attach=x", "tel:+46-8-5554012"},
        {"tel:(08)%20555.40.12", "tel:(08)555.40.12"},
        {"tel:*31%23", "tel:*31%23"},
        {"tel:service", std::nullopt},
        {"sms:+4685554012,+4685554013?body=Hi%20there&attach=/etc/passwd",
         "sms:+4685554012,+4685554013?body=Hi%20there"},
        {"sms:nobody", std::nullopt},
        {"geo:59.33,18.06", "geo:59.33,18.06"},
        {"geo:59.33,18.06,12;crs=wgs84;u=35?q=Zelk%20Kista&z=19", "geo:59.33,18.06,12?q=Zelk%20Kista"},
        {"geo:-33.9,151.2?q=a%26b", "geo:-33.9,151.2?q=a%26b"},
        {"geo:59.33", std::nullopt},
        {"geo:nan,inf", std::nullopt},
        {"geo:1e3,2", std::nullopt},
        {"geo:1,2,3,4", std::nullopt},
        {"https://shop.example/", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopUrl::reduce(c.url), c.handed) << c.url;
        if (c.handed) {
            // A reduced URL must come through unchanged, so reducing twice does no harm; escaping
            // a value without first decoding it would turn "%26" into "%2526" here.
            EXPECT_EQ(DesktopUrl::reduce(*c.handed), c.handed) << "reduced again: " << *c.handed;
        }
    }
}

}  // namespace
}  // namespace zelk::testing
