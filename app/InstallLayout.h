// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace zelk {

// Where the program finds the files installed with it (the web process extension, the translations): in
// the build tree for a program run from the build tree, else below the prefix the program was installed
// under, wherever the installation was put (cmake --install --prefix), else below the build's prefix.
// No path of the build machine is compiled in, so that builds of one source at two places give the same
// program: the build tree is found from the program's own place.
class InstallLayout {
  public:
    // buildRelativeDirectory below the build tree when run from one; else relativeDirectory below the
    // program's prefix if that folder exists; else installedDirectory.
    static std::string directory(const std::string& buildRelativeDirectory,
                                 const std::string& relativeDirectory, const std::string& installedDirectory);
    // The top of the build tree the running program lies in: the nearest folder above it that holds
    // CMake's cache (CMakeCache.txt); absent for an installed program.
    static std::optional<std::string> buildTree();
};

}  // namespace zelk
