// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/InstallLayout.h"

#include <glib.h>

#include "BuildConfig.h"

namespace zelk {

std::string InstallLayout::directory(const std::string& buildDirectory, const std::string& relativeDirectory,
                                     const std::string& installedDirectory) {
    g_autofree char* executable = g_file_read_link("/proc/self/exe", nullptr);
    if (!executable) {
        return installedDirectory;
    }
    const std::string binaryDir = std::string(build::kBinaryDir) + "/";
    if (g_str_has_prefix(executable, binaryDir.c_str())) {
        return buildDirectory;
    }
    g_autofree char* bin = g_path_get_dirname(executable);
    g_autofree char* prefix = g_path_get_dirname(bin);
    g_autofree char* path = g_build_filename(prefix, relativeDirectory.c_str(), nullptr);
    return g_file_test(path, G_FILE_TEST_IS_DIR) ? std::string(path) : installedDirectory;
}

}  // namespace zelk
