// SPDX-License-Identifier: GPL-3.0-or-later
#include <glib.h>
#include <glib/gstdio.h>

#include <iostream>
#include <memory>
#include <vector>

#include "app/ZelkAppDelegate.h"
#include "platform/glib/GLibRunLoop.h"
#include "platform/glib/LinuxSystemInfo.h"
#include "platform/simdjson/SimdJsonReader.h"
#include "platform/soup/FileCookieStorage.h"
#include "platform/soup/SoupHttpClient.h"
#include "search/SuggestionRow.h"
#include "tools/ZelkCheck.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    zelk::SimdJsonReader reader;
    const zelk::SystemInfo system = zelk::LinuxSystemInfo::current();

    // URL sources go through the app's own client with the app's user agent. Its cookies live in a private
    // storage for this run, so checking a shop never touches the app's own cookies.
    gchar* folder = g_dir_make_tmp("zelk-check-XXXXXX", nullptr);
    const std::string cookieFile = folder ? std::string(folder) + "/cookies.json" : std::string();
    int status = 0;
    {
        zelk::FileCookieStorage cookies(cookieFile);
        zelk::GLibRunLoop runLoop;
        zelk::SoupHttpClient http(system, cookies, runLoop);
        http.setDefaultUserAgent(zelk::ZelkAppDelegate::appUserAgent(http.defaultUserAgent()));
        zelk::ZelkCheck check(reader, &http, zelk::kSystemVersionWithStyledText);
        status = check.run(arguments, std::cout, std::cerr);
    }
    if (folder) {
        g_remove(cookieFile.c_str());
        g_rmdir(folder);
        g_free(folder);
    }
    return status;
}
