// SPDX-License-Identifier: GPL-3.0-or-later
// The cookie file as a start finds it: any bytes read without harm, and the cookies it gives are listed
// and matched against a URL.
#include "fuzz/FuzzSupport.h"
#include "platform/soup/FileCookieStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelk;
    static const fuzz::DiscardedLog quiet;
    const std::string path = fuzz::writeInputFile("cookies.json", fuzz::bytesOf(data, size));
    const FileCookieStorage storage(path);
    storage.cookies();
    storage.cookiesForUrl("https://m.shop.example/se/basket");
    storage.cookiesForUrl("http://127.0.0.1:8088/");
    return 0;
}
