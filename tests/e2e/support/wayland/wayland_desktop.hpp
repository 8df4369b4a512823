#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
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
// tests run as root, the compositor and every program started here run as the user nobody.
// The desktop's files lie in one folder of the tests' own user, which nobody may read but not
// change: `runtime/`, the XDG_RUNTIME_DIR, given to nobody; the compositor's `config`; a cursor
// theme that shows nothing in `icons/`; `copies/` of the programs started by path and of the
// sanitizers' suppression files, since the build tree may lie where nobody cannot enter; and
// `reports/`, holding a folder given to nobody for each sanitizer setting that names a
// log_path, whose reports join those the setting names when the desktop stops. Nothing nobody
// plants in its folders steers the tests' user: that user changes the owner of nothing nobody
// holds, copies only into its own folders, and takes only nobody's own small report files.
// Each program gets only this desktop's environment. Stopped, and its folder removed, when
// destroyed.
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
    // path runs from a copy when the desktop's user is another; throws std::runtime_error when
    // that copy cannot be made (among other reasons, when `copies/` is not a real folder that
    // only the tests' user may change).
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

    // The folder that holds the desktop's files (runtime/, config, icons/, copies/, reports/).
    const std::filesystem::path& folder() const { return folder_.path(); }
    // The folder where the desktop's user writes the reports of sanitizer setting `name`
    // ("UBSAN_OPTIONS"); empty when the tests' setting names no log_path, or the desktop's user
    // is the tests' own, who writes them where the setting names.
    std::filesystem::path reportFolder(const std::string& name) const;

private:
    // Everything the constructor does; it may throw with part of it done.
    void start();
    // Stops what was started, as far as it got, and collects the reports; the desktop's folder
    // and the log go with their TempPaths.
    void shutDown();

    // `argv` as this desktop's user, with this desktop's environment and nothing else.
    std::vector<std::string> onDesktop(const std::vector<std::string>& argv,
                                       const std::vector<std::string>& extraEnvironment) const;

    // Where the desktop's user reads the file at `path`: `path` itself when that user is the
    // tests' own, else a copy in `copies/`, made on first use; throws std::runtime_error, having
    // changed nothing, when `copies/` is not a real folder of the tests' user that no other
    // may write.
    std::string reachable(const std::string& path);
    // The sanitizer settings of the tests' environment ("NAME=options") as the desktop's
    // programs get them: the files they name reachable, reports written where they may write.
    std::vector<std::string> sanitizerSettings();
    // Adds the reports the desktop's user wrote to the files of the same names where the tests'
    // settings named: only regular files of that user's, named as the sanitizer names them
    // ("<log_path's name>.<pid>"), of at most 4 MiB; says on stderr what it leaves out and why.
    // Follows no link, waits for no one, and throws nothing.
    void collectReports() const;

    // A folder the desktop's user writes its sanitizer reports in, and where they go from there.
    struct ReportFolder {
        std::string setting;      // "UBSAN_OPTIONS"
        std::string folder;       // the user's folder, under reports/
        std::string destination;  // the folder the tests' setting named
        std::string name;         // the name the setting gave, to which the sanitizer adds ".<pid>"
    };

    int scale_;
    TempPath log_;             // the compositor's stderr
    TempPath folder_;          // the desktop's files; the tests' user's, open to all to read
    std::string runtimePath_;  // the desktop's XDG_RUNTIME_DIR, given to its user
    std::string configPath_;
    std::string waylandDisplay_;
    std::string swaySocket_;
    std::vector<std::string> sanitizerSettings_;
    std::map<std::string, std::string> copies_;  // a file of the tests' -> its copy
    int copyFolders_ = 0;                        // the folders made in copies/, one per copy
    std::vector<ReportFolder> reportFolders_;
    // Sends one command to the pointer and waits for its answer.
    void pointer(const std::string& command);

    std::unique_ptr<ChildProcess> compositor_;
    std::unique_ptr<ChildProcess> keyboard_;
    std::unique_ptr<ChildProcess> pointer_;
    int pointerIn_ = -1;   // the pointer's commands
    int pointerOut_ = -1;  // its answers
};
