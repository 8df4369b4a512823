#include "app/system_console.hpp"

#include <cstdio>

#include <windows.h>

namespace {

// Whether standard error was a file or a pipe at the start: someone reads it.
bool errorsAreRead = false;

// The file, pipe or console the process was handed as `which`, or nullptr.
HANDLE handedHandle(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
                   GetFileType(handle) != FILE_TYPE_UNKNOWN
               ? handle
               : nullptr;
}

bool fileOrPipe(HANDLE handle) {
    const DWORD type = handle != nullptr ? GetFileType(handle) : FILE_TYPE_UNKNOWN;
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

std::wstring wide(const std::string& utf8) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                            length);
    }
    return text;
}

}  // namespace

void useTheStartingConsole() {
    HANDLE output = handedHandle(STD_OUTPUT_HANDLE);
    HANDLE errors = handedHandle(STD_ERROR_HANDLE);
    errorsAreRead = fileOrPipe(errors);
    if (output != nullptr && errors != nullptr) return;
    // A console started the program and waits no more for a window program; the lines come
    // after its prompt, which is the most a window program can do.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (output == nullptr) (void)std::freopen("CONOUT$", "w", stdout);
    if (errors == nullptr) (void)std::freopen("CONOUT$", "w", stderr);
}

void showFailure(const std::string& message) {
    if (errorsAreRead) return;
    MessageBoxW(nullptr, wide(message).c_str(), wide(PLAYER_PROGRAM_NAME).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
