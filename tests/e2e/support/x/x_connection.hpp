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

// Xlib reports a failed request through one handler for the whole process, and its default one
// ends the process: a window that goes between two requests would end the test. From the first
// call on, failed requests are noted instead, for every connection of the process.
void noteXErrors();

// The error code of the last failed request noted since the last call (0: none).
int takeXError();
