// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace zelk {

// The catalogues of the app's own texts (platform/Translation.h).
class Translations {
  public:
    // Binds the text domain to its catalogues, with UTF-8 texts, and makes it the default domain, through
    // which GtkBuilder translates the layout's texts. Call before the toolkit starts.
    static void setUp();
    // The folder of the compiled catalogues: the build tree's for a program run from there, else the
    // installed one.
    static std::string localeDirectory();
};

}  // namespace zelk
