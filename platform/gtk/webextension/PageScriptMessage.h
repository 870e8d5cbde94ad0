// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// How the app and the web process extension talk about page scripts.
//
// At each committed page load the app sends the page the message kChannelMessage with two file descriptors
// in its list: first one end of a socket for the scripts, then one end of a socket for the answers, both of
// type SOCK_SEQPACKET. The extension keeps them for that page (a newer pair replaces them) and
// replies with an empty message under the same name; an app that gets no reply from it evaluates through
// WebKit. On the scripts' socket the app sends each script as one frame: its length in four bytes (host
// order), then its text, at most kMaximumScript bytes, one frame per message. The extension evaluates each in
// the page's main world and answers, in order, with one socket message: a tag byte and for kResult the text
// of the string or number the script gave. Either side ends the channel by closing its ends; the socket tells
// the other side.
//
// Both are sockets, not pipes: another process of the same user could open a pipe's end through
// /proc/PID/fd and write scripts into the page, which a socket does not allow; and a send on a socket whose
// other side has gone cannot raise SIGPIPE.
namespace zelk::pagescript {

inline constexpr const char* kChannelMessage = "zelk-page-script-channel";
// From the extension to the app, for every trusted key or pointer press in one of the page's frames: a
// boolean, true when the frame is of the page's own origin (the page itself included).
inline constexpr const char* kGestureMessage = "zelk-user-gesture";
// The longest answer, in bytes, tag included.
inline constexpr std::size_t kMaximumMessage = 65536;
// The longest script, in bytes, so that a frame with its length fits into one small message.
inline constexpr std::size_t kMaximumScript = 4096 - 4;

// The script gave a string or a number; its text follows.
inline constexpr char kResult = 'r';
// The script gave another value (undefined, null, false, an object) or threw.
inline constexpr char kNothing = 'n';
// The result is too long for one answer; the app evaluates the script through WebKit instead.
inline constexpr char kTooLong = 'l';

}  // namespace zelk::pagescript
