// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/NavigationPolicy.h"

#include <gtest/gtest.h>

namespace zelk::testing {
namespace {

// A table of requests is run through the static NavigationPolicy::decide, and each result is
// compared with the expected decision: load, openOnDesktop or refuse. Small lambdas build the
// requests, and two of them wrap a finished request to add one more flag, so rows can be combined
// by nesting. The scheme sets the starting point, while gesture, redirect, new window, origin and
// body narrow what is allowed. No state passes between rows, so their order does not matter.
TEST(NavigationPolicy, SchemeDecidesWhereANavigationGoes) {
    using D = NavigationDecision;
    struct Case {
        NavigationRequest request;
        NavigationDecision decision;
    };
    // The booleans are positional: newWindow, redirect, userGesture. A change to the order of the
    // fields in NavigationRequest would silently alter what these four builders mean, since all
    // three have the same type.
    auto click = [](const char* url) { return NavigationRequest{url, false, false, true}; };
    auto script = [](const char* url) { return NavigationRequest{url, false, false, false}; };
    auto newWindow = [](const char* url, bool gesture) {
        return NavigationRequest{url, true, false, gesture};
    };
    auto redirect = [](const char* url) { return NavigationRequest{url, false, true, false}; };
    // The request is taken by value, changed and returned, so this wraps the result of any
    // builder: fromFrame(newWindow(url, true)) keeps newWindow and userGesture set and adds the
    // other origin.
    auto fromFrame = [](NavigationRequest request) {
        request.fromAnotherOrigin = true;
        return request;
    };
    auto posted = [](NavigationRequest request) {
        request.withBody = true;
        return request;
    };
    // Many rows differ from another in one flag, which pins that flag's effect: the same tel:
    // number goes to the desktop after a click but is refused from a script. A gesture alone is
    // not enough either, as tel:service and geo:north are refused when clicked. MAILTO: in
    // capitals shows that the scheme is matched without regard to case.
    const Case cases[] = {
        {click("https://shop.example/p/1"), D::load},
        {script("http://other.example/"), D::load},
        {redirect("https://pay.example/3ds"), D::load},
        {click("tel:+4685554012"), D::openOnDesktop},
        {click("MAILTO:service@shop.example"), D::openOnDesktop},
        {click("sms:+4685554012"), D::openOnDesktop},
        {click("geo:59.33,18.06"), D::openOnDesktop},
        {click("tel:service"), D::refuse},
        {click("geo:north"), D::refuse},
        // A page cannot open the desktop's handlers by itself.
        {script("tel:+4685554012"), D::refuse},
        {redirect("mailto:service@shop.example"), D::refuse},
        {script("file:///etc/hostname"), D::refuse},
        {click("file:///etc/hostname"), D::refuse},
        {redirect("file:///etc/hostname"), D::refuse},
        {script("data:text/html,<script>alert(1)</script>"), D::refuse},
        {click("javascript:alert(document.cookie)"), D::refuse},
        {script("ftp://shop.example/"), D::refuse},
        {script("about:blank"), D::load},
        {script("blob:https://shop.example/8c1f"), D::load},
        // A new window becomes a navigation of the web view only for what the screen itself would load.
        {newWindow("https://shop.example/help", true), D::load},
        {newWindow("https://shop.example/help", false), D::load},
        {newWindow("javascript:alert(document.cookie)", true), D::refuse},
        {newWindow("data:text/html,hi", true), D::refuse},
        {newWindow("http://shop.example/a b", true), D::refuse},
        {newWindow("tel:+4685554012", true), D::openOnDesktop},
        {newWindow("tel:+4685554012", false), D::refuse},
        // A frame of another origin (or a sandboxed one) opens no window over the page and no desktop app; a
        // form's POST cannot be carried into the web view's own navigation.
        {fromFrame(newWindow("https://shop.example/help", true)), D::refuse},
        {fromFrame(click("mailto:service@shop.example")), D::refuse},
        {fromFrame(click("https://ads.example/next")), D::load},
        {posted(newWindow("https://shop.example/pay", true)), D::refuse},
        {posted(click("https://shop.example/pay")), D::load},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing row. The
    // flags are printed because several rows share a URL.
    for (const Case& c : cases) {
        EXPECT_EQ(NavigationPolicy::decide(c.request), c.decision)
            << c.request.url << (c.request.newWindow ? " (new window)" : "")
            << (c.request.redirect ? " (redirect)" : "") << (c.request.userGesture ? " (click)" : "")
            << (c.request.fromAnotherOrigin ? " (other origin)" : "")
            << (c.request.withBody ? " (body)" : "");
    }
}

}  // namespace
}  // namespace zelk::testing
