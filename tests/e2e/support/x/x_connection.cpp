/*
 * Opens and closes X server connections, and swaps Xlib's process-wide error handler for one that
 * keeps the latest error code until takeXError reads and resets it to zero.
 */
#include "x_connection.hpp"

#include <atomic>
#include <stdexcept>

#include <X11/Xlib.h>

namespace {

std::atomic<int> lastErrorCode{0};

int noteError(Display*, XErrorEvent* event) {
    lastErrorCode = event->error_code;
    return 0;
}

}  // namespace

XConnection::XConnection(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    if (display_ == nullptr) {
        throw std::runtime_error("cannot open display " + display);
    }
}

XConnection::~XConnection() { XCloseDisplay(display_); }

void noteXErrors() { XSetErrorHandler(noteError); }

int takeXError() { return lastErrorCode.exchange(0); }
