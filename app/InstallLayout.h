// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace zelk {

// Where the program finds the files installed with it (the web process extension, the translations): in
// the build tree for a program run from the build tree, else below the prefix the program was installed
// under, wherever the installation was put (cmake --install --prefix), else below the build's prefix.
class InstallLayout {
  public:
    // buildDirectory when run from the build tree; else relativeDirectory below the program's prefix if
    // that folder exists; else installedDirectory.
    static std::string directory(const std::string& buildDirectory, const std::string& relativeDirectory,
                                 const std::string& installedDirectory);
};

}  // namespace zelk
