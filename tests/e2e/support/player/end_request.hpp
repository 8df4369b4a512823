#pragma once

#include <ostream>

// The ways a user ends the program: Esc, a double-click on the picture, the window manager's
// close request (WM_DELETE_WINDOW, as its menu or shortcut sends it), and a click on the close
// button of the frame a window manager draws round the window. Every one must end the program
// at once with exit status 0.
enum class EndRequest { EscapeKey, DoubleClick, CloseRequest, CloseButton };

// Names a request in a parameterised test's name and its messages.
inline void PrintTo(EndRequest request, std::ostream* out) {
    switch (request) {
        case EndRequest::EscapeKey:
            *out << "EscapeKey";
            return;
        case EndRequest::DoubleClick:
            *out << "DoubleClick";
            return;
        case EndRequest::CloseRequest:
            *out << "CloseRequest";
            return;
        case EndRequest::CloseButton:
            *out << "CloseButton";
            return;
    }
    *out << "EndRequest(" << static_cast<int>(request) << ")";
}
