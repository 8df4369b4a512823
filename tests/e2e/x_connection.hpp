#pragma once

#include <string>

// Xlib's types without its header, which defines macros (None, Status, Bool) that clash with
// the tests' own names.
struct _XDisplay;
using XDisplay = _XDisplay;
using XWindowId = unsigned long;

// One connection to an X server, closed when destroyed.
class XConnection {
public:
    // Throws std::runtime_error when the display cannot be opened.
    explicit XConnection(const std::string& display);
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    XDisplay* get() const { return display_; }

private:
    XDisplay* display_;
};
