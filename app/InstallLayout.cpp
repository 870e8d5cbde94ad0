// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/InstallLayout.h"

#include <glib.h>

namespace zelk {

namespace {

// Finds folders from the running program's own path, read from the /proc/self/exe link.
// directory() asks buildTree() first, which climbs from the program's folder; only when that finds
// nothing does it try the prefix, and last the fixed installed folder. Nothing is cached, so each
// call looks at the disk again.
std::optional<std::string> executable() {
    g_autofree char* path = g_file_read_link("/proc/self/exe", nullptr);
    return path ? std::optional<std::string>(path) : std::nullopt;
}

}  // namespace

std::optional<std::string> InstallLayout::buildTree() {
    const std::optional<std::string> program = executable();
    if (!program) {
        return std::nullopt;
    }
    // The programs lie at most three folders below the top (tests/ui/...); an installed one has no cache
    // above it.
    g_autofree char* folder = g_path_get_dirname(program->c_str());
    // Level 0 is the program's own folder: for /b/tests/ui/prog the loop looks in /b/tests/ui,
    // /b/tests and then /b.
    for (int level = 0; level < 4; ++level) {
        g_autofree char* cache = g_build_filename(folder, "CMakeCache.txt", nullptr);
        if (g_file_test(cache, G_FILE_TEST_IS_REGULAR)) {
            return std::string(folder);
        }
        char* parent = g_path_get_dirname(folder);
        const bool top = g_strcmp0(parent, folder) == 0;
        // Freed by hand, as the automatic cleanup frees only the value folder holds at the end.
        g_free(folder);
        folder = parent;
        if (top) {
            break;
        }
    }
    return std::nullopt;
}

std::string InstallLayout::directory(const std::string& buildRelativeDirectory,
                                     const std::string& relativeDirectory,
                                     const std::string& installedDirectory) {
    if (const std::optional<std::string> tree = buildTree()) {
        g_autofree char* path = g_build_filename(tree->c_str(), buildRelativeDirectory.c_str(), nullptr);
        return path;
    }
    const std::optional<std::string> program = executable();
    if (!program) {
        return installedDirectory;
    }
    g_autofree char* bin = g_path_get_dirname(program->c_str());
    // /opt/zelk/bin/prog gives /opt/zelk/bin and then the prefix /opt/zelk.
    g_autofree char* prefix = g_path_get_dirname(bin);
    g_autofree char* path = g_build_filename(prefix, relativeDirectory.c_str(), nullptr);
    return g_file_test(path, G_FILE_TEST_IS_DIR) ? std::string(path) : installedDirectory;
}

}  // namespace zelk
