// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <limits>
#include <string>

namespace zelk {

// Helpers for the app's state files, which are replaced atomically (a temporary file "NAME.XXXXXX" beside
// NAME, then a rename), so a crash leaves the old or the new file, never a mix.

// Removes the temporary files of path that a writer killed between writing and renaming left behind. Only
// those untouched for a minute go: another instance sharing the home may be writing one right now.
void removeStaleTemporaryFiles(const std::string& path);

// The bytes of path, without blocking on what is no regular file (a FIFO in its place would wait for a
// writer for ever), and without reading more than limit bytes: a larger file is tooLarge, and contents stay
// empty. error says why when the outcome is missing or failed.
enum class ReadOutcome { read, missing, notRegular, tooLarge, failed };
ReadOutcome readRegularFile(const std::string& path, std::string& contents, std::string& error,
                            std::size_t limit = std::numeric_limits<std::size_t>::max());

// Renames a damaged file to "NAME.damaged-YYYYmmdd-HHMMSS", so that the next write does not overwrite what
// it held. Returns the new name, or an empty string when the file could not be renamed.
std::string keepDamagedFileAside(const std::string& path);

}  // namespace zelk
