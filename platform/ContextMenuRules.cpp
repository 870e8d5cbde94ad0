// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ContextMenuRules.h"

#include <glib.h>

namespace zelk {

bool ContextMenuRules::keeps(Entry entry) {
    switch (entry) {
        case Entry::openLink:
        case Entry::copyLinkAddress:
        case Entry::copy:
        case Entry::cut:
        case Entry::paste:
        case Entry::selectAll:
        case Entry::spelling:
            return true;
        case Entry::other:
            return false;
    }
    return false;
}

bool ContextMenuRules::opensInBrowser(const std::string& url) {
    // The desktop's browser gets web links; tel: and the like have their own apps, and the rest nothing.
    const char* scheme = g_uri_peek_scheme(url.c_str());
    return g_strcmp0(scheme, "http") == 0 || g_strcmp0(scheme, "https") == 0;
}

}  // namespace zelk
