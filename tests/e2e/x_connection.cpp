/*
 * Opens an Xlib connection or throws, so the destructor, which runs only after success, never
 * closes null.
 */
#include "x_connection.hpp"

#include <stdexcept>

#include <X11/Xlib.h>

XConnection::XConnection(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    if (display_ == nullptr) {
        throw std::runtime_error("cannot open display " + display);
    }
}

XConnection::~XConnection() { XCloseDisplay(display_); }
