// Linux and macOS: standard output and error are where the program was started; nothing to add.
#include "app/system_console.hpp"

void useTheStartingConsole() {}

void showFailure(const std::string&) {}
