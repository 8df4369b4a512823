#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the command line asks for. The program takes no option that changes the playing.
enum class Request { Play, Help, Version, Misuse };

// Play with no arguments, Help for --help, Version for --version, Misuse for anything else.
Request requestOf(const std::vector<std::string_view>& arguments);

// The usage text for --help and for a misuse, ending in a newline.
std::string usage(std::string_view program);

// The one line --version prints, ending in a newline.
std::string versionLine(std::string_view program, std::string_view version);
