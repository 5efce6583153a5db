#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The one cleaning of text for the terminal. Every field the command line prints that it
// did not write itself — a tool file's plan, account or place, a browser profile's name, a
// service's error, a file's path — goes through field() first: a terminal obeys escape
// sequences (colours, a rewritten title, a cleared screen, a hyperlink to anywhere), and a
// newline or tab would break a line or the columns that scripts read.
namespace tallyglass::TerminalText {

// Generous for a path or a service's message; a bound all the same.
inline constexpr std::size_t maxFieldLength = 4096;

// The text with whole escape sequences removed (CSI "ESC [ … final", OSC "ESC ] … BEL or
// ESC \", their C1 forms, and two-character ESC sequences), then every other control
// character too (line breaks and tabs become spaces; ServiceText::bounded), cut to
// maxFieldLength characters. Applying it twice changes nothing.
std::string field(std::string_view text);

}  // namespace tallyglass::TerminalText
