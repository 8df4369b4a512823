#pragma once

#include <string>
#include <string_view>

// Bytes from outside the program (the stream's names, the environment, a library's error text)
// as a one-line message may show them: printable ASCII as it is, every other byte (a line end,
// an escape that a terminal would obey, DEL, each byte of a character beyond ASCII) as \xNN.
std::string printable(std::string_view bytes);

// The same for a name: cut short after 32 bytes, "..." marking the cut.
std::string printableName(std::string_view name);
