#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "child_process.hpp"
#include "frame_support/picture.hpp"
#include "test_files.hpp"

// A window as the compositor's tree shows it: its title, app id, whether it floats, and where
// its client area lies on the output, in output pixels.
struct WaylandWindow {
    std::string title;
    std::string appId;
    bool floating = false;
    int x = 0, y = 0, width = 0, height = 0;
};

// A private headless Wayland compositor (sway, on its pixman renderer, with no input devices
// and no X server) with one output of 1280 x 1024 points. Sway refuses to run as root: when the
// tests run as root, the compositor and every program started here run as the user nobody, in a
// runtime folder that user owns. The build tree may lie in a folder nobody cannot enter, so
// nobody runs copies of the programs started by path, reads copies of the sanitizer's
// suppression files, and writes its sanitizer reports in that folder, moved to where the
// settings named when the desktop stops. Each program gets only this desktop's environment.
// Stopped, and its folder removed, when destroyed.
class WaylandDesktop {
public:
    // Starts the compositor and waits until it takes clients; throws std::runtime_error with its
    // messages when it does not within 20 s. At `scale` 2 the output has twice as many pixels
    // each way as its 1280 x 1024 points, as a screen of 200 % does; windows, the pointer and
    // screenshot rectangles are placed in points, and screenshots have the output's pixels.
    explicit WaylandDesktop(int scale = 1);
    ~WaylandDesktop();
    WaylandDesktop(const WaylandDesktop&) = delete;
    WaylandDesktop& operator=(const WaylandDesktop&) = delete;

    // Starts `argv` on this desktop, its stderr written to `stderrPath` (empty: discarded), with
    // the "NAME=value" settings of `environment` beside the desktop's own. A program given by
    // path runs from a copy when the desktop's user is another.
    std::unique_ptr<ChildProcess> launch(std::vector<std::string> argv,
                                         const std::string& stderrPath,
                                         const std::vector<std::string>& environment = {});

    // Runs a tool on this desktop to its end, with the "NAME=value" settings of `environment`
    // beside the desktop's own; throws when it fails or hangs.
    std::string tool(const std::vector<std::string>& argv,
                     const std::vector<std::string>& environment = {}) const;

    // The window of process `pid` in the compositor's tree; nullopt while it has none.
    std::optional<WaylandWindow> window(pid_t pid) const;

    // What the output shows in the rectangle of `window`; nullopt and `error` when it cannot
    // be taken.
    std::optional<Picture> screenshot(const WaylandWindow& window, std::string& error) const;

    // The desktop's pointer: moves it to output pixel (x, y); presses and releases its left
    // button once. Each returns once the compositor has handled it; throws when it fails.
    void movePointer(int x, int y);
    void click();

private:
    // Everything the constructor does; it may throw with part of it done.
    void start();
    // Stops what was started, as far as it got, and collects the reports; the runtime folder
    // and the log go with their TempPaths.
    void shutDown();

    // `argv` as this desktop's user, with this desktop's environment and nothing else.
    std::vector<std::string> onDesktop(const std::vector<std::string>& argv,
                                       const std::vector<std::string>& extraEnvironment) const;

    // Where the desktop's user reads the file at `path`: `path` itself when that user is the
    // tests' own, else a copy in the runtime folder, made on first use.
    std::string reachable(const std::string& path);
    // The sanitizer settings of the tests' environment ("NAME=options") as the desktop's
    // programs get them: the files they name reachable, reports written where they may write.
    std::vector<std::string> sanitizerSettings();
    // Puts the reports written in the runtime folder where the tests' settings named.
    void collectReports();

    int scale_;
    TempPath log_;      // the compositor's stderr
    TempPath runtime_;  // the desktop's XDG_RUNTIME_DIR, given to its user
    std::string configPath_;
    std::string waylandDisplay_;
    std::string swaySocket_;
    std::vector<std::string> sanitizerSettings_;
    std::map<std::string, std::string> copies_;  // a file of the tests' -> its copy
    // The desktop user's report folders, each beside the folder the tests' settings named.
    std::vector<std::pair<std::string, std::string>> reportFolders_;
    // Sends one command to the pointer and waits for its answer.
    void pointer(const std::string& command);

    std::unique_ptr<ChildProcess> compositor_;
    std::unique_ptr<ChildProcess> keyboard_;
    std::unique_ptr<ChildProcess> pointer_;
    int pointerIn_ = -1;   // the pointer's commands
    int pointerOut_ = -1;  // its answers
};
