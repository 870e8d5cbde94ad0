// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/glib/StateFiles.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/Log.h"

namespace zelk {

namespace {

// Looks after state files on disk: sweeps up leftover temporary files, reads a file within a byte
// limit and moves a damaged one aside. The functions share no state and can be called in any
// order. The sweep skips what it cannot examine or delete, while the other two report failure
// through their return values.
constexpr gint64 staleTemporaryFileAge = 60 * G_USEC_PER_SEC;

// The 7 is the dot and six letters or digits: for base "state", "state.a1B2c3" matches and
// "state.damaged-20240101-120000" does not. The length is compared first, which keeps
// name[base.size()] in range.
bool isTemporaryFileOf(const std::string& name, const std::string& base) {
    if (name.size() != base.size() + 7 || name.compare(0, base.size(), base) != 0 ||
        name[base.size()] != '.') {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(base.size()) + 1, name.end(),
                       [](char c) { return g_ascii_isalnum(c); });
}

}  // namespace

void removeStaleTemporaryFiles(const std::string& path) {
    g_autofree gchar* folder = g_path_get_dirname(path.c_str());
    g_autofree gchar* base = g_path_get_basename(path.c_str());
    g_autoptr(GDir) dir = g_dir_open(folder, 0, nullptr);
    if (!dir) {
        return;
    }
    // In microseconds, so st_mtime, which counts seconds, is scaled before the two are compared.
    const gint64 now = g_get_real_time();
    while (const gchar* name = g_dir_read_name(dir)) {
        if (!isTemporaryFileOf(name, base)) {
            continue;
        }
        g_autofree gchar* candidate = g_build_filename(folder, name, nullptr);
        GStatBuf info{};
        // g_lstat does not follow symbolic links, so a link with a matching name is no regular
        // file here and stays.
        if (g_lstat(candidate, &info) == 0 && S_ISREG(info.st_mode) &&
            now - static_cast<gint64>(info.st_mtime) * G_USEC_PER_SEC > staleTemporaryFileAge &&
            g_unlink(candidate) == 0) {
            zelkLog("removed the stale temporary file %s", candidate);
        }
    }
}

// Bytes are appended to contents, and what it already holds counts towards limit, so pass it in
// empty. After a failed read it may hold the part read so far.
ReadOutcome readRegularFile(const std::string& path, std::string& contents, std::string& error,
                            std::size_t limit) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return errno == ENOENT ? ReadOutcome::missing : ReadOutcome::failed;
    }
    struct stat info {};
    // Asks the open descriptor rather than the path, so the checks hold for the very file that is
    // read, even if another is renamed over path meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return ReadOutcome::notRegular;
    }
    if (static_cast<std::uint64_t>(info.st_size) > limit) {
        close(fd);
        return ReadOutcome::tooLarge;
    }
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = std::strerror(errno);
            close(fd);
            return ReadOutcome::failed;
        }
        if (got == 0) {
            break;
        }
        if (contents.size() + static_cast<std::size_t>(got) > limit) {
            // Grown since it was looked at.
            contents.clear();
            close(fd);
            return ReadOutcome::tooLarge;
        }
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return ReadOutcome::read;
}

std::string keepDamagedFileAside(const std::string& path) {
    g_autoptr(GDateTime) now = g_date_time_new_now_local();
    g_autofree gchar* stamp = g_date_time_format(now, "%Y%m%d-%H%M%S");
    const std::string aside = path + ".damaged-" + stamp;
    return g_rename(path.c_str(), aside.c_str()) == 0 ? aside : std::string();
}

}  // namespace zelk
