#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "virtual_display.hpp"
#include "x_connection.hpp"

// A rectangle on the screen, in pixels from the root window's top-left corner.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
    bool contains(int px, int py) const;
    bool overlaps(const ScreenRect& other) const;
};

// Where `window` lies on the screen (its inside, without border).
ScreenRect windowOnScreen(XDisplay* display, XWindowId window);

// True when `window` is mapped and all its ancestors are: on screen unless covered.
bool isViewable(XDisplay* display, XWindowId window);

// The window that holds the keyboard focus; 0 for None, 1 for PointerRoot.
XWindowId focusedWindow(XDisplay* display);

// True when `window` or one of its descendants holds the keyboard focus.
bool hasFocus(XDisplay* display, XWindowId window);

// The windows on screen that process `pid` made, by the _NET_WM_PID its toolkit sets on them:
// viewable ones anywhere in the tree, so that a window a window manager has put in a frame of
// its own counts as well as one on the bare root window. Failed requests (a window that went
// meanwhile) are noted (noteXErrors), not fatal. Empty when there is none yet.
std::vector<XWindowId> windowsOfProcess(XDisplay* display, pid_t pid);

// The windows on screen whose name (WM_NAME) is `name`, found the same way: for a program
// started through another that does not become it, whose windows carry another process's id.
std::vector<XWindowId> windowsNamed(XDisplay* display, const std::string& name);

// Synthetic keyboard and pointer input through the XTest extension, all over one connection, so
// that thousands of events cost no process start each. Characters the keyboard map lacks are
// bound to spare keycodes, which are given back when this object is destroyed.
class SyntheticInput {
public:
    // Throws std::runtime_error when the display cannot be opened or lacks XTest.
    explicit SyntheticInput(const std::string& display);
    ~SyntheticInput();
    SyntheticInput(const SyntheticInput&) = delete;
    SyntheticInput& operator=(const SyntheticInput&) = delete;

    XDisplay* display() const { return connection_.get(); }

    // Types the character with Unicode code point `cp` (press and release, with Shift where the
    // keyboard map needs it). Throws when it cannot be bound to any key.
    void typeCharacter(char32_t cp);
    // Presses and releases the key that carries `keysym` at its first level, without Shift;
    // a keysym no key carries (Multi_key on a bare server) is bound to a spare keycode first.
    void tapKey(unsigned long keysym);
    // Presses (or releases) the key of character `cp`, Shift included.
    void pressCharacter(char32_t cp);
    void releaseCharacter(char32_t cp);

    // Moves the pointer to screen position x, y.
    void moveTo(int x, int y);
    // Presses or releases pointer button `button` (1 = left) where the pointer is.
    void button(int button, bool down);

    // Sends what is buffered; waits until the server has handled it.
    void sync();

    // The server's auto-repeat delay and interval for held keys, in ms.
    struct AutoRepeat {
        unsigned delayMs = 0;
        unsigned intervalMs = 0;
        bool on = false;  // globally on, and on for the key asked about
    };
    AutoRepeat autoRepeatFor(char32_t cp);

private:
    struct KeyStroke {
        unsigned keycode = 0;
        bool shift = false;
    };
    KeyStroke strokeFor(char32_t cp);
    // The spare keycode `keysym` was bound to, if it was.
    std::optional<unsigned> boundKeycode(unsigned long keysym) const;
    // Binds `keysym` to a spare keycode until this object goes; that keycode. Throws when none
    // is left.
    unsigned bindSpare(unsigned long keysym);

    XConnection connection_;
    unsigned shiftKeycode_ = 0;
    std::vector<unsigned> spareKeycodes_;  // keycodes without any symbol, free to bind
    std::vector<std::pair<unsigned long, unsigned>> bound_;  // keysym bound to spare keycode
};

// openbox on a display, with a configuration file of the test's own. Stopped when destroyed.
class Openbox {
public:
    struct Options {
        bool focusNewWindows = true;  // openbox's focusNew
        // A press of the left button on a window focuses and raises it, then reaches it, as
        // openbox's own default bindings do.
        bool focusOnClick = false;
    };
    // Starts openbox and waits until it manages the screen (the root window's
    // _NET_SUPPORTING_WM_CHECK names a window that names itself). The title bar has the label
    // and the close button only ("LC"). Throws std::runtime_error with openbox's messages when
    // it does not take over within 10 s.
    Openbox(const std::string& display, const Options& options);
    ~Openbox();
    Openbox(const Openbox&) = delete;
    Openbox& operator=(const Openbox&) = delete;

private:
    TempPath directory_;  // first, so that it goes last: after openbox, which writes there
    std::string logPath_;
    std::unique_ptr<ChildProcess> process_;
};

// The close button openbox draws in the title bar of `client`'s frame: the rightmost visible
// square window in the title bar, the only button its layout shows. nullopt when none is found.
std::optional<ScreenRect> closeButtonOf(XDisplay* display, XWindowId client);

// A small window of the test's own at the screen's top-left corner that takes the keyboard
// focus and takes it back, at once, each time another window gets it.
class FocusKeeper {
public:
    // Throws std::runtime_error when the window cannot be made or does not get the focus
    // within 10 s.
    explicit FocusKeeper(const std::string& display);
    ~FocusKeeper();
    FocusKeeper(const FocusKeeper&) = delete;
    FocusKeeper& operator=(const FocusKeeper&) = delete;

    XWindowId window() const { return window_; }
    // How often the focus went elsewhere and was taken back.
    int takenBack() const { return takenBack_.load(); }

private:
    void keep();

    XConnection connection_;
    XWindowId window_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> takenBack_{0};
    std::thread thread_;
};

// A plain black window of the test's own. Destroyed with this object.
class TestWindow {
public:
    // Makes the window at `where`, unmapped. An override-redirect window is left alone by the
    // window manager: mapped, it lies above every other window, exactly at `where`. Throws
    // std::runtime_error when the display cannot be opened.
    TestWindow(const std::string& display, const ScreenRect& where, bool overrideRedirect);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    XWindowId id() const { return window_; }
    // Maps or unmaps the window; returns once the server has done it.
    void map();
    void unmap();

private:
    XConnection connection_;
    XWindowId window_ = 0;
};
