// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace zelk {

// The language of the app's own texts (platform/Translation.h). The browser screen sets it to the shop's
// locale whenever it applies one, so that the app's texts and the shop's labels speak one language.
class AppLanguage {
  public:
    virtual ~AppLanguage() = default;
    // A locale code of the shop ("sv-SE"); the app's texts follow its language, or the desktop's where no
    // catalogue has that language.
    virtual void useLocale(const std::string& localeCode) = 0;
};

}  // namespace zelk
