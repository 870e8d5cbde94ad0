// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace zelk {

// Folders of the session that WebKit must be able to write for the window to appear, put right before
// GLib, GTK or WebKit reads them:
//
// - The runtime folder, where WebKit's sandbox writes its bookkeeping when it starts a web process. A
//   session that gives none (XDG_RUNTIME_DIR unset: a plain X session, a service manager without a user
//   session) has GLib take the cache folder for it; with that folder full the write fails and WebKit ends
//   the app before its window appears, leaving its sandbox processes behind. Such a session gets a private
//   runtime folder in the temporary folder. A session's own runtime folder is left as it is.
// - The cache folder: a full one keeps WebKit's network process from loading any page. When the app's cache
//   folder cannot take a small write, this run's cache goes to a private folder in the temporary folder, and
//   a log line says so.
//
// Both private folders are readable by the user alone and go with the object.
class SessionFolders {
  public:
    SessionFolders();
    ~SessionFolders();
    SessionFolders(const SessionFolders&) = delete;
    SessionFolders& operator=(const SessionFolders&) = delete;

  private:
    std::vector<std::string> made_;
};

}  // namespace zelk
