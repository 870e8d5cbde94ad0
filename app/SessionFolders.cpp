// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SessionFolders.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/Log.h"

namespace zelk {

namespace {

// What the app writes to start a web view at the least (WebKit's storage files start at a few pages).
constexpr std::size_t kProbeBytes = 64 * 1024;

// Makes a folder of mode 0700 under the temporary folder, with the pattern's XXXXXX replaced to
// give an unused name; a failure is logged and leaves the result absent.
std::optional<std::string> privateFolder(const char* pattern) {
    g_autoptr(GError) error = nullptr;
    g_autofree gchar* made = g_dir_make_tmp(pattern, &error);
    if (!made) {
        zelkLog("could not make a private folder in %s: %s", g_get_tmp_dir(), error ? error->message : "?");
        return std::nullopt;
    }
    return std::string(made);
}

// Why the folder cannot take a write of kProbeBytes; absent when it can.
std::optional<std::string> cannotWrite(const std::string& folder) {
    // Succeeds as well when the folder is already there; a folder made here stays after the probe.
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
        return std::string(std::strerror(errno));
    }
    const std::string probe = folder + "/.zelk-write-probe";
    // O_TRUNC reuses a probe file left by an earlier run; O_NOFOLLOW makes the open fail on a
    // symbolic link instead of writing to its target.
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return std::string(std::strerror(errno));
    }
    std::optional<std::string> failure;
    const std::string block(kProbeBytes, '\0');
    std::size_t written = 0;
    // A write may take only part of the block: after 40960 of 65536 bytes the next one offers the
    // remaining 24576. An interrupted write leaves the count as it was and is repeated.
    while (written < block.size() && !failure) {
        const ssize_t wrote = write(fd, block.data() + written, block.size() - written);
        if (wrote < 0 && errno != EINTR) {
            failure = std::strerror(errno);
        } else if (wrote > 0) {
            written += static_cast<std::size_t>(wrote);
        }
    }
    // Some file systems report a lack of space only when the data is flushed.
    if (!failure && fsync(fd) != 0) {
        failure = std::strerror(errno);
    }
    close(fd);
    g_unlink(probe.c_str());
    return failure;
}

}  // namespace

SessionFolders::SessionFolders() {
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) {
        if (auto made = privateFolder("zelk-runtime-XXXXXX")) {
            g_setenv("XDG_RUNTIME_DIR", made->c_str(), TRUE);
            // Only folders made here are recorded, so the destructor leaves the session's own
            // alone.
            made_.push_back(*made);
        }
    }
    const char* configured = g_getenv("XDG_CACHE_HOME");
    // Worked out by hand because g_get_user_cache_dir() keeps its first answer, which would
    // outlast the change of XDG_CACHE_HOME below. An empty or relative value counts as unset.
    const std::string cacheHome = configured && *configured && g_path_is_absolute(configured)
                                      ? configured
                                      : std::string(g_get_home_dir()) + "/.cache";
    if (auto failure = cannotWrite(cacheHome + "/zelk")) {
        if (auto made = privateFolder("zelk-cache-XXXXXX")) {
            zelkLog("the cache folder %s/zelk cannot be written (%s): this run's cache is in %s",
                    cacheHome.c_str(), failure->c_str(), made->c_str());
            g_setenv("XDG_CACHE_HOME", made->c_str(), TRUE);
            made_.push_back(*made);
        }
    }
}

SessionFolders::~SessionFolders() {
    // What WebKit left there belongs to processes that have ended; links are removed, not followed.
    for (const std::string& folder : made_) {
        std::error_code ignored;
        // The error_code overload reports a failed removal without throwing from the destructor.
        std::filesystem::remove_all(folder, ignored);
    }
}

}  // namespace zelk
