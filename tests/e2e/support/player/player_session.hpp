#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "child_process.hpp"
#include "end_request.hpp"
#include "frame_set.hpp"
#include "frame_support/picture.hpp"
#include "test_files.hpp"
#include "virtual_display.hpp"
#include "window_capture.hpp"
#include "x_connection.hpp"

// The caption the player's window must carry, 83 characters with their runs of spaces.
inline const std::string kCaption =
    "VELMORAN Quandelmirot         Use: SpaceBar . / , + - *  mouse , .      ESC to Quit";

// How long a test gives the player to come up and decode its frames, which a ThreadSanitizer
// build does several times slower: only a hang misses it.
inline constexpr Clock::duration kPlayerStart = std::chrono::seconds(60);
// Generous for what must merely happen once the player runs (a window, a change of frame, an
// end), however loaded the machine: only a hang misses it.
inline constexpr std::chrono::seconds kDeadline{20};
// The give-up limit of the waits of the desktop and detail tests: under load every wait may take
// long, none is asserted on.
inline constexpr std::chrono::seconds kGiveUp{15};

// One run of the real player on a virtual display, with the X tools that drive and watch it.
class PlayerSession {
public:
    // Parks the pointer on the screen's top-left corner, away from where the window opens, so
    // that no pointer motion reaches the player unless a test makes it; then launches the
    // player. Throws std::runtime_error when either fails.
    // `environment`: settings for the player (SpawnOptions::environment).
    explicit PlayerSession(const VirtualDisplay& display,
                           std::vector<std::string> environment = {});
    // The same with `command` (argv, its program looked up in PATH) in place of the player
    // itself, for a player started through another program that becomes it (wine).
    PlayerSession(const VirtualDisplay& display, std::vector<std::string> command,
                  std::vector<std::string> environment);
    ~PlayerSession();  // kills the player if it still runs

    ChildProcess& process() { return *player_; }
    std::string playerStderr() const { return readFile(stderr_.path()); }

    // Waits until the player's window is on screen (windowsOfProcess) and returns its id;
    // throws after `timeout`, or when the player shows more than one window.
    XWindowId findWindow(Clock::duration timeout);
    // The same for the one window on screen named `name`, whichever process made it.
    XWindowId findWindowNamed(const std::string& name, Clock::duration timeout);
    XWindowId window() const { return window_; }
    // A moment the window was surely not yet on screen: the start of the last look of
    // findWindow or findWindowNamed that found none, or the launch.
    Clock::time_point absentAt() const { return absentAt_; }

    // Runs xdotool with `args` on this display; throws when it fails or hangs.
    void xdotool(const std::vector<std::string>& args);

    // The value of a text property of the window as xprop prints it, unquoted.
    std::string textProperty(const std::string& name);

    // The window's inner size in pixels, from xwininfo.
    std::pair<int, int> clientSize();

    // A screenshot of the window's client area; nullopt and `error` when it fails. Opens the
    // session's X connection for screenshots if it is not open.
    std::optional<Picture> screenshot(std::string& error);

    // Closes the session's X connection for screenshots, as must be done before its X server
    // is stopped: Xlib ends the whole process when a connection to a gone server is closed.
    void disconnect() { capture_.reset(); }

    // Asks the window to close as a window manager does: a WM_DELETE_WINDOW client message.
    void sendCloseRequest();

    // Sends `request` as a user does: Esc typed where the keyboard focus is, a double-click on the
    // client area at (100, 100), a WM_DELETE_WINDOW client message, or a click on the close
    // button of the frame a window manager (openbox) put round the window. Throws when it
    // cannot be sent, among other reasons when the window has no such button.
    void requestEnd(EndRequest request);

private:
    XWindowId awaitWindow(const std::function<std::vector<XWindowId>(XDisplay*)>& windowsOnScreen,
                          Clock::duration timeout);

    const VirtualDisplay& display_;
    std::optional<WindowCapture> capture_;
    TempPath stderr_;
    TempPath cache_;  // the player's XDG_CACHE_HOME: Mesa keeps its shader cache there
    std::unique_ptr<ChildProcess> player_;
    XWindowId window_ = 0;
    Clock::time_point absentAt_;
};

// What one screenshot showed. The screen was read at some moment between `from` and `at`.
struct Look {
    std::optional<int> frame;  // the frame on screen exactly, if any (FrameSet::shownAs)
    Clock::time_point from;    // when the shot was asked for
    Clock::time_point at;      // when it had arrived
};

// A frame coming on screen, seen between two looks: it came after `after` (the start of the
// last look that still showed the frame before) and by `by` (the end of the first look that
// showed it).
struct Change {
    int frame;
    Clock::time_point after;
    Clock::time_point by;
};

// A screenshot of a player's client area; nullopt and a message when it cannot be taken.
using Screenshooter = std::function<std::optional<Picture>(std::string& error)>;

// Whether the player showed frame `first` first, as far as looks can tell: the player's first
// pause alone lasts a second, so a frame seen within a second of the launch can only be frame 0;
// a frame first seen later says nothing of what came before it. True when it cannot tell.
bool firstFrameFits(const Change& first, Clock::time_point launched);

// Watches the frames a player shows by polling screenshots, and remembers every change. Frames
// are reported as FrameSet::shownAs gives them; frame arguments may be any index and are
// compared the same way. Throws when a screenshot cannot be taken.
class ScreenWatcher {
public:
    // Watches the session's window; each channel of a screenshot may differ from the frame by
    // `tolerance` (FrameSet::identify).
    explicit ScreenWatcher(PlayerSession& session, int tolerance = 0);
    // Watches what `shoot` shows of a player launched at `launched`.
    ScreenWatcher(Screenshooter shoot, Clock::time_point launched, int tolerance = 0);

    // One screenshot now.
    Look look();

    // Polls until the frame on screen satisfies `wanted`; that frame, or nullopt at `timeout`.
    std::optional<int> waitFor(const std::function<bool(int)>& wanted, Clock::duration timeout);
    bool waitForFrame(int frame, Clock::duration timeout);
    // Polls until another frame than the latest one is on screen; that frame, or nullopt.
    std::optional<int> waitForChange(Clock::duration timeout);
    // Polls for `duration`: true if every screenshot shows `frame`.
    bool holds(int frame, Clock::duration duration);
    // The frames that come on screen next, one per change, `count` of them; fewer when one does
    // not come within `timeout`.
    std::vector<int> nextFrames(std::size_t count, Clock::duration timeout);

    // Every change seen so far, as "frame@seconds since launch", for failure messages.
    std::string history() const;
    // The changes themselves, in order; the first is the first frame seen, which came after
    // the launch.
    const std::vector<Change>& changes() const { return changes_; }

    // What went wrong in the screenshots so far, for a test to expect empty: shots after the
    // first frame that showed no frame, and shots whose strips beside the frame were not the
    // background grey; with the changes seen.
    std::string faults() const;

    // Screenshots after the first frame appeared that showed no frame exactly.
    int unknownShots() const { return unknownShots_; }

private:
    Screenshooter shoot_;
    Clock::time_point launched_;
    int tolerance_;
    const FrameSet& frames_;
    std::vector<Change> changes_;
    std::optional<Look> latest_;
    Clock::time_point lastShowingFrom_;  // start of the latest look that showed the latest frame
    int unknownShots_ = 0;
    int stripFaultShots_ = 0;
    int firstStripFaults_ = 0;
};

// The longest the step off frame `frame` can have taken, from what `watcher` saw: the time from
// the start of the last look before `frame` came to the end of the first look that showed the
// change after it. A stopped player must hold a frame well past this, at the machine's own
// speed. nullopt when the watcher has not yet seen `frame` come and go.
std::optional<Clock::duration> longestStep(const ScreenWatcher& watcher, int frame);

// The shortest the steps between changes `first` and `last` (indices into `changes`, first <
// last) can have lasted on average, when each change was one step of the player: the later
// change came after its `after`, the earlier one by its `by`. The slower the looks, the lower
// this bound; zero or less when they were too slow to tell anything.
Clock::duration stepAtLeast(const std::vector<Change>& changes, std::size_t first,
                            std::size_t last);

// What watchForQuickerPace saw.
struct QuickerPace {
    bool shown = false;  // the frames showed the pace asked for
    int steps = 0;       // steps forward the player took at least, over
    double seconds = 0;  // this time at most
    int looks = 0;       // in this many screenshots
    // The above in one line, for failure messages.
    std::string describe() const;
};

// Looks until the frames seen show a player running forward at least `factor` times quicker
// than one step per `step`, over `minSteps` steps at least, or gives up at `giveUp`. Between two
// looks the player took at least FrameSet::fewestStepsForward steps, and n steps begun within
// the time from the first look's start to the last one's end mean that n - 1 whole steps took
// at most that time; so a slow observer only takes longer to show it. A player at a pace slower
// than that never shows it.
QuickerPace watchForQuickerPace(ScreenWatcher& watcher, Clock::duration step, int factor,
                                int minSteps, Clock::duration giveUp);
