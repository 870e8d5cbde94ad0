// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Translations.h"

#include <glib.h>

#include "BuildConfig.h"
#include "app/InstallLayout.h"
#include "platform/Translation.h"

namespace zelk {

std::string Translations::localeDirectory() {
    return InstallLayout::directory(build::kBuildLocaleDir, build::kInstallLocaleRelativeDir,
                                    build::kInstalledLocaleDir);
}

void Translations::setUp() {
    // The app's texts follow the shop's language through LANGUAGE, set while other threads run. Replacing a
    // variable that exists leaves the environment's array as it is, where adding one may move it under a
    // thread that reads it: so it exists from here on, empty (which gettext takes as unset).
    g_setenv("LANGUAGE", "", FALSE);
    bindtextdomain(GETTEXT_PACKAGE, localeDirectory().c_str());
    bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
    textdomain(GETTEXT_PACKAGE);
}

}  // namespace zelk
