#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks every tracked C++ source against the committed .clang-format, as the test "format" does; the
# differences are printed. `clang-format -i FILE` fixes a file.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
format=${1:-clang-format}
cd "$top"
git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r "$format" --dry-run -Werror
