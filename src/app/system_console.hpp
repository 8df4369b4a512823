#pragma once

#include <string>

// What a program of the window system needs to be heard, each system's calls in a file of its
// own. On Linux both do nothing: standard output and error are there.

// On Windows, where a window program has no console of its own: when started from a console
// with its standard output or error going nowhere, writes them into that console. Once, first.
void useTheStartingConsole();

// On Windows `message` in a message box as well, unless standard error went to a file or a pipe
// at the start: a program started from Explorer has no console to print into.
void showFailure(const std::string& message);
