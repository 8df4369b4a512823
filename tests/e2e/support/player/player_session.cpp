/*
 * Launches a player on a virtual display, drives it with X tools and synthetic input, and turns
 * its screenshots into a timed record of the frames it showed. findWindow or findWindowNamed must
 * succeed first, because the property, size, screenshot and close-request calls use the window id
 * it stores. A ScreenWatcher takes pictures through a callback, matches each with the embedded
 * frames and adds an entry to its change list when the frame differs from the last one recorded.
 * Its waits are loops around look(), so they feed that same list. The free functions near the end
 * derive bounds on step times from it.
 */
#include "player_session.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "x_connection.hpp"
#include "x_desktop.hpp"

namespace {

// toolFailure spells this limit out as 10 s, so the two must change together.
constexpr auto kToolTimeout = std::chrono::seconds(10);
constexpr auto kPollGap = std::chrono::milliseconds(3);

// A timed-out run is reported without its wait status, for instance "xdotool key Escape: no answer
// within 10 s".
std::string toolFailure(const std::vector<std::string>& argv, const ToolResult& r) {
    std::string command;
    for (const std::string& a : argv) {
        command += (command.empty() ? "" : " ") + a;
    }
    return command + (r.timedOut ? ": no answer within 10 s" : ": " + describeWaitStatus(r.status));
}

}  // namespace

PlayerSession::PlayerSession(const VirtualDisplay& display, std::vector<std::string> environment)
    : PlayerSession(display, {E2E_PLAYER_PATH}, std::move(environment)) {}

// The display is kept by reference and must outlive the session. The stderr file and cache
// directory are members declared before the player, so both exist when it is launched.
PlayerSession::PlayerSession(const VirtualDisplay& display, std::vector<std::string> command,
                             std::vector<std::string> environment)
    : display_(display),
      stderr_(TempPath::Kind::File, "e2e-player"),
      cache_(TempPath::Kind::Directory, "e2e-player-cache") {
    // Not --sync: that waits for a motion, and there is none when the pointer is already there.
    // The move is done before xdotool ends, long before the player connects.
    xdotool({"mousemove", "0", "0"});
    SpawnOptions options;
    options.display = display.name();
    options.stderrPath = stderr_.path();
    options.environment = std::move(environment);
    // Caches go with the session, not into the home folder; a setting of the test's own wins.
    const bool cacheNamed = std::any_of(
        options.environment.begin(), options.environment.end(),
        [](const std::string& setting) { return setting.starts_with("XDG_CACHE_HOME="); });
    if (!cacheNamed) options.environment.push_back("XDG_CACHE_HOME=" + cache_.path().string());
    player_ = std::make_unique<ChildProcess>(command, options);
    // Until a look finds no window, the launch is the latest moment known to precede it.
    absentAt_ = player_->startedAt();
}

PlayerSession::~PlayerSession() { player_.reset(); }  // before its stderr file goes

XWindowId PlayerSession::findWindow(Clock::duration timeout) {
    return awaitWindow([this](XDisplay* x) { return windowsOfProcess(x, player_->pid()); },
                       timeout);
}

XWindowId PlayerSession::findWindowNamed(const std::string& name, Clock::duration timeout) {
    return awaitWindow([&name](XDisplay* x) { return windowsNamed(x, name); }, timeout);
}

// Looks at least once, even with a zero timeout. The loop ends at the first look that finds
// anything, so two windows fail at once instead of being waited out.
XWindowId PlayerSession::awaitWindow(
    const std::function<std::vector<XWindowId>(XDisplay*)>& windowsOnScreen,
    Clock::duration timeout) {
    const XConnection connection(display_.name());
    const auto deadline = Clock::now() + timeout;
    auto lookedFrom = Clock::now();
    std::vector<XWindowId> windows = windowsOnScreen(connection.get());
    while (windows.empty() && Clock::now() < deadline) {
        // The start of the empty look is kept, not its end, since the window may appear while the
        // look is still running. If a look begun at 100 ms finds nothing and the next one finds
        // the window, absentAt_ is 100 ms.
        absentAt_ = lookedFrom;
        std::this_thread::sleep_for(kPollGap);
        lookedFrom = Clock::now();
        windows = windowsOnScreen(connection.get());
    }
    if (windows.size() != 1) {
        throw std::runtime_error("windows of the player on screen: " +
                                 std::to_string(windows.size()) + "; player: " + playerStderr());
    }
    window_ = windows.front();
    return window_;
}

void PlayerSession::xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    const ToolResult r = runTool(argv, display_.name(), kToolTimeout);
    if (!r.ok()) {
        throw std::runtime_error(toolFailure(argv, r));
    }
}

std::string PlayerSession::textProperty(const std::string& name) {
    const std::vector<std::string> argv{"xprop", "-id", std::to_string(window_), name};
    const ToolResult r = runTool(argv, display_.name(), kToolTimeout);
    if (!r.ok()) {
        throw std::runtime_error(toolFailure(argv, r));
    }
    // xprop prints NAME(TYPE) = "text", with " and \ escaped by a backslash.
    const std::size_t open = r.out.find(" = \"");
    // Searching from the end skips escaped quotes inside the text.
    const std::size_t close = r.out.rfind('"');
    // The separator is four characters long, so the opening quote is at open + 3 and the text
    // starts at open + 4. A lone opening quote gives close == open + 3 and is rejected, while an
    // empty text gives open + 4 and passes.
    if (open == std::string::npos || close <= open + 3) {
        throw std::runtime_error("xprop " + name + ": no text value in: " + r.out);
    }
    std::string text;
    for (std::size_t i = open + 4; i < close; ++i) {
        // The backslash is dropped and the character after it is taken as it stands, so a\"b
        // becomes a"b and an escaped backslash does not start another escape.
        if (r.out[i] == '\\' && i + 1 < close) {
            ++i;
        }
        text += r.out[i];
    }
    return text;
}

std::pair<int, int> PlayerSession::clientSize() {
    const std::vector<std::string> argv{"xwininfo", "-id", std::to_string(window_)};
    const ToolResult r = runTool(argv, display_.name(), kToolTimeout);
    // xwininfo's lines "  Width: 643" and "  Height: 484".
    std::optional<int> width;
    std::optional<int> height;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // On a blank line the search returns npos, and the erase then just empties the line.
        line.erase(0, line.find_first_not_of(" \t"));
        for (auto [name, value] : {std::pair{"Width: ", &width}, std::pair{"Height: ", &height}}) {
            const std::string_view label(name);
            int number = 0;
            // The pointer is computed before the label is checked, so min keeps it inside lines
            // shorter than the label. For "Width: 643" it skips 7 characters and from_chars reads
            // 643; the label includes the space because from_chars does not skip any.
            const char* digits = line.data() + std::min(label.size(), line.size());
            if (line.starts_with(label) &&
                std::from_chars(digits, line.data() + line.size(), number).ec == std::errc()) {
                *value = number;
            }
        }
    }
    // Checked after parsing so that the output can go into the message. A run that succeeds
    // without printing both lines throws too.
    if (!r.ok() || !width || !height) {
        throw std::runtime_error(toolFailure(argv, r) + "; printed: " + r.out);
    }
    return {*width, *height};
}

std::optional<Picture> PlayerSession::screenshot(std::string& error) {
    // The connection is opened by the first shot and reused, which spares the polling loops a new
    // one per shot; after disconnect() the next shot opens another.
    if (!capture_) {
        capture_.emplace(display_.name());
    }
    return capture_->capture(window_, error);
}

void PlayerSession::sendCloseRequest() {
    const XConnection connection(display_.name());
    Display* x = connection.get();
    const Window target = window_;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. A zero status means only that the event could not be encoded; a vanished window
    // shows up as an X error instead.
    const Status sent = XSendEvent(x, target, False, NoEventMask, &event);
    // Flushes the request and waits until the server has processed it, before the local connection
    // closes.
    XSync(x, False);
    if (sent == 0) {
        throw std::runtime_error("XSendEvent refused the close request");
    }
}

void PlayerSession::requestEnd(EndRequest request) {
    switch (request) {
        case EndRequest::EscapeKey:
            xdotool({"key", "Escape"});
            return;
        case EndRequest::DoubleClick:
            // --sync holds xdotool until the pointer has moved, so the clicks land at the new
            // place. The pointer must be elsewhere beforehand; the constructor parks it in the
            // corner.
            xdotool({"mousemove", "--window", std::to_string(window_), "--sync", "100", "100"});
            xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
            return;
        case EndRequest::CloseRequest:
            sendCloseRequest();
            return;
        case EndRequest::CloseButton: {
            SyntheticInput input(display_.name());
            const std::optional<ScreenRect> button = closeButtonOf(input.display(), window_);
            if (!button) {
                throw std::runtime_error("no close button in the window's title bar");
            }
            input.moveTo(button->centreX(), button->centreY());
            input.button(1, true);
            input.button(1, false);
            input.sync();
            return;
        }
    }
    throw std::logic_error("no such end request");
}

// Uses the end of the look, the latest moment the frame can have appeared: frame 3 by 0.4 s fails,
// frame 3 by 1.2 s passes.
bool firstFrameFits(const Change& first, Clock::time_point launched) {
    return first.frame == 0 || first.by - launched >= std::chrono::seconds(1);
}

// The callback holds the session by reference, so the session must outlive the watcher.
ScreenWatcher::ScreenWatcher(PlayerSession& session, int tolerance)
    : ScreenWatcher([&session](std::string& error) { return session.screenshot(error); },
                    session.process().startedAt(), tolerance) {}

ScreenWatcher::ScreenWatcher(Screenshooter shoot, Clock::time_point launched, int tolerance)
    : shoot_(std::move(shoot)),
      launched_(launched),
      tolerance_(tolerance),
      frames_(FrameSet::embedded()),
      lastShowingFrom_(launched) {}

Look ScreenWatcher::look() {
    std::string error;
    const auto from = Clock::now();
    const auto shot = shoot_(error);
    if (!shot) {
        throw std::runtime_error("screenshot: " + error + "; seen so far: " + history());
    }
    // Braced initialisers run left to right, so `at` is read after the matching as well. It
    // remains an upper bound on when the screen was read.
    Look seen{frames_.identify(*shot, tolerance_), from, Clock::now()};
    if (seen.frame) {
        if (const int faults = backgroundFaults(*shot, tolerance_); faults != 0) {
            if (stripFaultShots_++ == 0) {
                firstStripFaults_ = faults;
            }
        }
        // Compared with the last recorded change, not the last look: frame 4, an unknown shot and
        // frame 4 again make one change.
        if (changes_.empty() || changes_.back().frame != *seen.frame) {
            // Must come before lastShowingFrom_ is moved on. With frame 4 seen from 1.000 to 1.004
            // s and frame 5 from 1.007 to 1.012 s, frame 5 is recorded as after 1.000 and by
            // 1.012.
            changes_.push_back(Change{*seen.frame, lastShowingFrom_, seen.at});
        }
        lastShowingFrom_ = seen.from;
    } else if (!changes_.empty()) {
        ++unknownShots_;
    }
    latest_ = seen;
    return seen;
}

std::optional<int> ScreenWatcher::waitFor(const std::function<bool(int)>& wanted,
                                          Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const Look seen = look();
        if (seen.frame && wanted(*seen.frame)) {
            return seen.frame;
        }
        // Tested after the frame, so a wanted frame in the last, late shot still counts.
        if (seen.at >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kPollGap);
    }
}

bool ScreenWatcher::waitForFrame(int frame, Clock::duration timeout) {
    const int want = frames_.shownAs(frame);
    return waitFor([want](int f) { return f == want; }, timeout).has_value();
}

std::optional<int> ScreenWatcher::waitForChange(Clock::duration timeout) {
    // With nothing seen yet there is no frame to differ from, so the first recognised one counts
    // as the change.
    if (changes_.empty()) {
        return waitFor([](int) { return true; }, timeout);
    }
    const int before = changes_.back().frame;
    return waitFor([before](int f) { return f != before; }, timeout);
}

bool ScreenWatcher::holds(int frame, Clock::duration duration) {
    const int want = frames_.shownAs(frame);
    const auto end = Clock::now() + duration;
    for (;;) {
        const Look seen = look();
        // An unrecognised shot has no frame and so ends the hold as well.
        if (seen.frame != want) {
            return false;
        }
        if (seen.at >= end) {
            return true;
        }
        std::this_thread::sleep_for(kPollGap);
    }
}

// The timeout applies to each frame separately, so the whole call can take about `count` times as
// long. A frame that comes and goes between two looks is not listed.
std::vector<int> ScreenWatcher::nextFrames(std::size_t count, Clock::duration timeout) {
    std::vector<int> frames;
    while (frames.size() < count) {
        const auto f = waitForChange(timeout);
        if (!f) {
            break;
        }
        frames.push_back(*f);
    }
    return frames;
}

std::string ScreenWatcher::faults() const {
    std::string said;
    if (unknownShots_ != 0) {
        said += std::to_string(unknownShots_) +
                " screenshots after the first frame showed no frame exactly; ";
    }
    if (stripFaultShots_ != 0) {
        said += std::to_string(stripFaultShots_) +
                " screenshots had strips right of and below the frame not all grey F0F0F0, the "
                "first with " +
                std::to_string(firstStripFaults_) + " other pixels; ";
    }
    return said.empty() ? said : said + "seen: " + history();
}

std::string ScreenWatcher::history() const {
    std::string text;
    char item[48];
    for (const Change& seen : changes_) {
        const double s = std::chrono::duration<double>(seen.by - launched_).count();
        std::snprintf(item, sizeof item, "%s%d@%.3f", text.empty() ? "" : " ", seen.frame, s);
        text += item;
    }
    return text.empty() ? "(no frame)" : text;
}

std::optional<Clock::duration> longestStep(const ScreenWatcher& watcher, int frame) {
    const int want = FrameSet::embedded().shownAs(frame);
    const std::vector<Change>& seen = watcher.changes();
    // Needs a following change, and i + 1 < size() also holds up for an empty list, where size() -
    // 1 would wrap around. Only the first completed showing of the frame is used.
    for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
        if (seen[i].frame == want) {
            return seen[i + 1].by - seen[i].after;
        }
    }
    return std::nullopt;
}

Clock::duration stepAtLeast(const std::vector<Change>& changes, std::size_t first,
                            std::size_t last) {
    // The cast keeps the division signed, as the span can be negative when looks are slow. From
    // change 2 by 1.0 s to change 6 after 3.0 s the result is 2.0 / 4 = 0.5 s. Equal indices would
    // divide by zero.
    return (changes.at(last).after - changes.at(first).by) / static_cast<int>(last - first);
}

std::string QuickerPace::describe() const {
    char text[160];
    std::snprintf(text, sizeof text,
                  "%d steps forward at least in %.3f s at most, over %d screenshots", steps,
                  seconds, looks);
    return text;
}

QuickerPace watchForQuickerPace(ScreenWatcher& watcher, Clock::duration step, int factor,
                                int minSteps, Clock::duration giveUp) {
    const FrameSet& frames = FrameSet::embedded();
    QuickerPace seen;
    const Look first = watcher.look();
    seen.looks = 1;
    std::optional<int> last = first.frame;
    const auto until = first.from + giveUp;
    for (;;) {
        const Look next = watcher.look();
        ++seen.looks;
        // Steps are counted only between two neighbouring looks that both showed a frame; an
        // unknown shot breaks the chain, which can only lower the count.
        if (last && next.frame) {
            seen.steps += frames.fewestStepsForward(*last, *next.frame);
        }
        last = next.frame;
        const auto took = next.at - first.from;
        seen.seconds = std::chrono::duration<double>(took).count();
        // n steps begun in `took`: n - 1 whole ones lie inside it.
        if (seen.steps >= std::max(minSteps, 2) && (took / (seen.steps - 1)) * factor < step) {
            // With a step of 100 ms and factor 4, 11 steps in 200 ms give 200 / 10 * 4 = 80 ms,
            // which is below 100. Requiring two steps or more keeps that divisor above zero.
            seen.shown = true;
            return seen;
        }
        if (next.at >= until) {
            return seen;
        }
    }
}
