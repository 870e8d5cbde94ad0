// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/glib/GettextAppLanguage.h"

#include <glib.h>
#include <locale.h>

#include <algorithm>
#include <cstring>
#include <utility>

// glibc's counter of loaded catalogues: raising it makes gettext forget the translations it looked up for
// the language list before.
extern "C" int _nl_msg_cat_cntr;

namespace zelk {

GettextAppLanguage::GettextAppLanguage(std::function<void()> changed)
    : changed_(std::move(changed)), desktop_(desktopLanguages()) {
    // gettext ignores the language list under the C locale, which is what a desktop locale that the system
    // lacks falls back to; its UTF-8 form takes the list.
    const char* messages = setlocale(LC_MESSAGES, nullptr);
    if (messages && std::strcmp(messages, "C") == 0) {
        setlocale(LC_MESSAGES, "C.UTF-8");
    }
}

std::vector<std::string> GettextAppLanguage::desktopLanguages() {
    std::vector<std::string> languages;
    for (const char* const* name = g_get_language_names(); *name != nullptr; ++name) {
        const std::string language = *name;
        if (language == "C" || language.find_first_of(".@") != std::string::npos) {
            continue;
        }
        if (std::find(languages.begin(), languages.end(), language) == languages.end()) {
            languages.push_back(language);
        }
    }
    return languages;
}

std::string GettextAppLanguage::languageList(const std::string& localeCode,
                                             const std::vector<std::string>& desktop) {
    const std::size_t hyphen = localeCode.find('-');
    const std::string language = localeCode.substr(0, hyphen);
    std::string list = language;
    if (hyphen != std::string::npos) {
        list = language + "_" + localeCode.substr(hyphen + 1) + ":" + language;
    }
    if (language == "en") {
        return list;
    }
    for (const std::string& fallback : desktop) {
        list += ":" + fallback;
    }
    return list;
}

void GettextAppLanguage::useLocale(const std::string& localeCode) {
    const std::string list = languageList(localeCode, desktop_);
    if (list == current_) {
        return;
    }
    current_ = list;
    g_setenv("LANGUAGE", list.c_str(), TRUE);
    ++_nl_msg_cat_cntr;
    if (changed_) {
        changed_();
    }
}

}  // namespace zelk
