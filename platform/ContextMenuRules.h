// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace zelk {

// What the page's context menu holds: only what works in the app. A link opens in the same view (where the
// link rules send it) or, for a web link, in the desktop's browser; links, selected text and typed text
// can be copied and pasted. The engine's entries for new windows, downloads, printing, the inspector and
// media are left out: there is no second window, no downloads folder and no inspector in the app.
class ContextMenuRules {
  public:
    // The engine's entries, as far as the app tells them apart.
    enum class Entry {
        openLink,
        copyLinkAddress,
        copy,
        cut,
        paste,
        selectAll,
        spelling,  // the spelling guesses and their "ignore" and "learn" entries
        other,     // new window, download, print, inspect, media, back, forward, reload, stop, ...
    };

    static bool keeps(Entry entry);
    // Whether a link to url gets an entry that opens it in the desktop's browser.
    static bool opensInBrowser(const std::string& url);
};

}  // namespace zelk
