// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Translations.h"

#include "BuildConfig.h"
#include "app/InstallLayout.h"
#include "platform/Translation.h"

namespace zelk {

std::string Translations::localeDirectory() {
    return InstallLayout::directory(build::kBuildLocaleDir, build::kInstallLocaleRelativeDir,
                                    build::kInstalledLocaleDir);
}

void Translations::setUp() {
    bindtextdomain(GETTEXT_PACKAGE, localeDirectory().c_str());
    bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
    textdomain(GETTEXT_PACKAGE);
}

}  // namespace zelk
