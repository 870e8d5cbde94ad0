#pragma once

#include <cstddef>

// How the app and the web process extension talk about page scripts.
//
// At each committed page load the app sends the page the message kChannelMessage with one file descriptor
// in its list: one end of a socket of type SOCK_SEQPACKET. The extension keeps it for that page (a newer
// one replaces it) and replies with an empty message under the same name; an app that gets no reply from
// it evaluates through WebKit. On the socket the app sends a script as one message of its text; the
// extension evaluates it in the page's main world and answers, in order, with one message: a tag byte and
// for kResult the text of the string or number the script gave. Either side ends the channel by closing
// its end.
namespace zelk::pagescript {

inline constexpr const char* kChannelMessage = "zelk-page-script-channel";
// The longest script or answer, in bytes, tag included.
inline constexpr std::size_t kMaximumMessage = 65536;

// The script gave a string or a number; its text follows.
inline constexpr char kResult = 'r';
// The script gave another value (undefined, null, false, an object) or threw.
inline constexpr char kNothing = 'n';
// The result is too long for one answer; the app evaluates the script through WebKit instead.
inline constexpr char kTooLong = 'l';

}  // namespace zelk::pagescript
