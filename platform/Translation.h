// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The app's own texts (those the shop's settings do not give: accessible names, tooltips, "Try again", the
// About dialog) in the user's language, from the catalogues of the text domain GETTEXT_PACKAGE ("zelk",
// set by the build for every target that links zelk_core). Mark a text with _("...") where it is shown,
// N_("...") where it is only named and translated later, C_("context", "...") where the same English text
// means two things, and pluralForm for a text with a count. The catalogues are in po/; po/CMakeLists.txt
// says how to bring them up to date.
//
// Texts that the behaviour fixes (the more menu's "Cancel", the store alert, log lines) and texts from the
// settings are never translated here.
#include <glib/gi18n-lib.h>

namespace zelk {

// The form of a translated text that the user's language uses for count: pluralForm("%d item", "%d items",
// n) gives the format to fill in with n.
inline const char* pluralForm(const char* singular, const char* plural, unsigned long count) {
    return g_dngettext(GETTEXT_PACKAGE, singular, plural, count);
}

}  // namespace zelk
