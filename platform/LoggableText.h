// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelk {

// A text from outside (a server's answer) as it may go into one log line: at most limit bytes of it, cut at
// a character's start and marked as cut with the whole size, and with every control character (C0, DEL and
// C1), every byte that is not UTF-8 and the backslash written as an escape ("\n", "\x1b", "\u009b", "\\"),
// so that the text can neither start a line of its own nor send a terminal a command.
std::string loggableText(std::string_view text, std::size_t limit);

}  // namespace zelk
