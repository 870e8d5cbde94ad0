// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/AppLanguage.h"

namespace zelk {

// The app's own texts in the shop's language, through gettext's language list (LANGUAGE): the shop's
// locale and its language first, then the desktop's languages for a language without a catalogue. English,
// the texts' own language, needs no catalogue and takes none of the desktop's.
class GettextAppLanguage : public AppLanguage {
  public:
    // changed runs after every change of language, to set the texts already shown anew.
    explicit GettextAppLanguage(std::function<void()> changed);

    void useLocale(const std::string& localeCode) override;

    // The language list for a shop's locale code, given the desktop's languages in order of preference.
    static std::string languageList(const std::string& localeCode, const std::vector<std::string>& desktop);
    // The desktop's languages as gettext takes them now (LANGUAGE, else the message locale), without the
    // codeset and modifier forms and without "C".
    static std::vector<std::string> desktopLanguages();

  private:
    std::function<void()> changed_;
    std::vector<std::string> desktop_;
    std::string current_;
};

}  // namespace zelk
