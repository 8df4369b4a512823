/*
 * Turns the arguments after the program's name into one request and builds the texts that answer
 * it. Nothing here prints or keeps state: the caller picks the stream and the exit status.
 */
#include "app/command_line.hpp"

Request requestOf(const std::vector<std::string_view>& arguments) {
    if (arguments.empty()) return Request::Play;
    // An option counts only when it stands alone and matches exactly; --help followed by
    // --version, or --help given twice, falls through to Misuse.
    if (arguments.size() == 1 && arguments[0] == "--help") return Request::Help;
    if (arguments.size() == 1 && arguments[0] == "--version") return Request::Version;
    return Request::Misuse;
}

std::string usage(std::string_view program) {
    std::string text = "Usage: ";
    text += program;
    // The raw text's last line break, before its closing parenthesis, is the newline the result
    // ends with.
    text += R"( [--help | --version]
Plays the picture sequence of a cam pair acting on a cup-shaped valve lifter in a window.

Keys, typed into the window:
  SpaceBar   switch between cycle mode (all frames in a ring) and swing mode (the marker frames)
  . or *     cycle mode: one frame forward and stop; swing mode: step forward
  /          cycle mode: one frame back and stop; swing mode: step back
  , or +     run forward
  -          run backward
  ESC        quit
Mouse, over the picture:
  move          sets the pace: fastest at the top and left edges
  click         toggles scrubbing, in which moving down steps forward and moving up steps back
  double-click  quit
)";
    return text;
}

std::string versionLine(std::string_view program, std::string_view version) {
    std::string line(program);
    line += ' ';
    line += version;
    line += '\n';
    return line;
}
