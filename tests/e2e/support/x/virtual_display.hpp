#pragma once

#include <memory>
#include <string>

#include "child_process.hpp"
#include "test_files.hpp"

// The screen a VirtualDisplay serves.
struct ScreenOptions {
    int depth = 24;            // bits a pixel: 8, 15, 16, 24 or 30
    bool sharedMemory = true;  // false: no MIT-SHM, as for a client on another machine
    int width = 1280;          // pixels
    int height = 1024;
};

// A private X server (Xvfb) on a display number it picks itself: one screen of 1280 x 1024
// pixels at 24 bits unless asked otherwise, no TCP, no window manager. Stopped when destroyed.
class VirtualDisplay {
public:
    // Starts the server and waits until it accepts clients. Throws std::runtime_error with the
    // server's own messages when it does not come up within 10 s.
    explicit VirtualDisplay(const ScreenOptions& screen = {});
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; }  // ":N", for DISPLAY

    // Ends the server now, as a crash or the end of a session does, cutting off every client;
    // returns its wait status. The destructor then has nothing left to stop.
    int stop();

private:
    TempPath log_;
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
};
