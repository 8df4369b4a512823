// The real player on a desktop as users have it: under a window manager (openbox), without the
// keyboard focus, and losing its X server while it runs.

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "player_session.hpp"
#include "virtual_display.hpp"
#include "x_desktop.hpp"

namespace {

using namespace std::chrono_literals;

// At the starting pace a step takes a second: a frame that stays this long has stopped.
constexpr auto kStoppedFor = 2500ms;

// How long a frame must stay on screen to count as stopped, measured on this machine now:
// twice the step off the second frame seen, which no start-up delay lengthens, and half a
// second. nullopt when three changes do not come within kPlayerStart each: the first of them may
// wait for the frames to load.
std::optional<Clock::duration> stoppedForHere(ScreenWatcher& watcher) {
    for (int change = 0; change < 3; ++change) {
        if (!watcher.waitForChange(kPlayerStart)) return std::nullopt;
    }
    const auto step = longestStep(watcher, watcher.changes()[1].frame);
    if (!step) return std::nullopt;
    return 2 * *step + 500ms;
}

// The first frame that stays on screen for `stoppedFor`; nullopt if none does within `timeout`.
std::optional<int> stoppedFrame(ScreenWatcher& watcher, Clock::duration timeout,
                                Clock::duration stoppedFor = kStoppedFor) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (const auto f = watcher.look().frame; f && watcher.holds(*f, stoppedFor)) {
            return f;
        }
    }
    return std::nullopt;
}

TEST(UnderOpenbox, WindowHasItsCaptionAndSizePlaysAnswersKeysAndItsCloseButtonEndsIt) {
    VirtualDisplay display;
    Openbox openbox(display.name(), {});
    PlayerSession session(display);
    const XWindowId window = session.findWindow(kPlayerStart);
    ScreenWatcher watcher(session);
    SyntheticInput input(display.name());

    for (const char* property : {"WM_NAME", "_NET_WM_NAME"}) {
        const std::string caption = session.textProperty(property);
        EXPECT_EQ(caption, kCaption) << property;
        EXPECT_EQ(caption.size(), 83u) << property;
    }
    EXPECT_EQ(session.clientSize(), std::make_pair(kClientWidth, kClientHeight));

    const auto first = watcher.waitFor([](int) { return true; }, kPlayerStart);
    ASSERT_TRUE(first.has_value()) << "no frame came on screen";
    EXPECT_TRUE(firstFrameFits(watcher.changes().front(), session.process().startedAt()))
        << watcher.history();
    // Playing: two more frames, whichever a look catches.
    ASSERT_TRUE(watcher.waitForChange(kPlayerStart)) << watcher.history();
    ASSERT_TRUE(watcher.waitForChange(kGiveUp)) << watcher.history();

    // Keys go where the focus is, as a user's typing does.
    ASSERT_TRUE(eventually([&] { return hasFocus(input.display(), window); }, kGiveUp))
        << "the player's window never got the keyboard focus";
    input.typeCharacter('*');
    input.sync();
    const auto stopped = stoppedFrame(watcher, kGiveUp);
    ASSERT_TRUE(stopped.has_value())
        << "\"*\" did not stop the animation; seen: " << watcher.history();
    input.typeCharacter('+');
    input.sync();
    const auto next = watcher.waitForChange(kGiveUp);
    ASSERT_TRUE(next.has_value()) << "\"+\" did not start the animation; seen: "
                                  << watcher.history();
    ASSERT_TRUE(watcher.waitForChange(kGiveUp).has_value())
        << "\"+\" moved one frame but did not run on; seen: " << watcher.history();

    const auto button = closeButtonOf(input.display(), window);
    ASSERT_TRUE(button.has_value()) << "no close button in the window's title bar";
    input.moveTo(button->centreX(), button->centreY());
    input.button(1, true);
    input.button(1, false);
    input.sync();
    const auto status = session.process().waitForExit(kGiveUp);
    ASSERT_TRUE(status.has_value()) << "the close button did not end the player";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describeWaitStatus(*status);
    EXPECT_EQ(session.playerStderr(), "");
    EXPECT_EQ(watcher.unknownShots(), 0) << watcher.history();
}

// The focus stays with a window of the test's own: openbox gives new windows no focus, the
// player's own request for it is refused (as a window system that prevents focus stealing
// does; without that the player takes the focus itself on show, whatever openbox is told), and
// the test's window takes the focus back should it go elsewhere all the same. The animation
// must start anyway.
TEST(UnderOpenbox, StartsPlayingWithoutTheKeyboardFocus) {
    VirtualDisplay display;
    Openbox openbox(display.name(), {.focusNewWindows = false});
    FocusKeeper keeper(display.name());
    // The module is built without sanitizers; in the sanitizer build the player's runtime
    // would otherwise refuse to start behind a library loaded before it.
    const char* asanOptions = std::getenv("ASAN_OPTIONS");
    const std::string savedAsanOptions = asanOptions != nullptr ? asanOptions : "";
    setenv("ASAN_OPTIONS", (savedAsanOptions + ":verify_asan_link_order=0").c_str(), 1);
    setenv("LD_PRELOAD", E2E_REFUSE_FOCUS_PATH, 1);
    std::unique_ptr<PlayerSession> launched;
    std::exception_ptr failure;
    try {
        launched = std::make_unique<PlayerSession>(display);
    } catch (...) {
        failure = std::current_exception();
    }
    unsetenv("LD_PRELOAD");
    if (asanOptions != nullptr) {
        setenv("ASAN_OPTIONS", savedAsanOptions.c_str(), 1);
    } else {
        unsetenv("ASAN_OPTIONS");
    }
    if (failure) std::rethrow_exception(failure);
    PlayerSession& session = *launched;
    const XWindowId window = session.findWindow(kPlayerStart);
    ScreenWatcher watcher(session);
    XConnection x(display.name());

    const ScreenRect player = windowOnScreen(x.get(), window);
    ScreenRect keeperArea = windowOnScreen(x.get(), keeper.window());
    keeperArea.width += 32;  // with openbox's frame around it
    keeperArea.height += 32;
    ASSERT_FALSE(player.overlaps(keeperArea)) << "the keeper's window covers the player's";

    const auto first = watcher.waitFor([](int) { return true; }, kPlayerStart);
    ASSERT_TRUE(first.has_value()) << "no frame came on screen";
    EXPECT_TRUE(firstFrameFits(watcher.changes().front(), session.process().startedAt()))
        << watcher.history();
    // Playing: two more frames, whichever a look catches.
    ASSERT_TRUE(watcher.waitForChange(kPlayerStart)) << watcher.history();
    ASSERT_TRUE(watcher.waitForChange(kGiveUp)) << watcher.history();

    EXPECT_EQ(focusedWindow(x.get()), keeper.window());
    EXPECT_FALSE(hasFocus(x.get(), window)) << "the player's window has the focus";
    EXPECT_EQ(keeper.takenBack(), 0) << "the focus went elsewhere meanwhile";
    EXPECT_EQ(watcher.unknownShots(), 0) << watcher.history();
}

// With the animation stopped, the window loses what it shows and gets it back: another window
// lies over it and goes, or the window is minimised and brought back. Nothing keeps a copy of
// the window's pixels here (no compositor, no backing store), so only the player's own repaint
// can bring the frame back; the frame it had stopped on must come back and stay.
enum class Hiding { Covered, Minimised };

void PrintTo(Hiding hiding, std::ostream* out) {
    *out << (hiding == Hiding::Covered ? "Covered" : "Minimised");
}

class HiddenAndShownAgain : public ::testing::TestWithParam<Hiding> {};

TEST_P(HiddenAndShownAgain, ShowsTheFrameItStoppedOnUnchanged) {
    VirtualDisplay display;
    Openbox openbox(display.name(), {});
    PlayerSession session(display);
    const XWindowId window = session.findWindow(kPlayerStart);
    ScreenWatcher watcher(session);
    SyntheticInput input(display.name());

    const auto measured = stoppedForHere(watcher);
    ASSERT_TRUE(measured.has_value()) << "no step seen: " << watcher.history();
    const Clock::duration stoppedFor = *measured;
    ASSERT_TRUE(eventually([&] { return hasFocus(input.display(), window); }, kGiveUp))
        << "the player's window never got the keyboard focus";
    input.typeCharacter('*');
    input.sync();
    const auto stopped = stoppedFrame(watcher, kGiveUp, stoppedFor);
    ASSERT_TRUE(stopped.has_value())
        << "\"*\" did not stop the animation; seen: " << watcher.history();

    if (GetParam() == Hiding::Covered) {
        ScreenRect over = windowOnScreen(input.display(), window);
        over.x -= 20;
        over.y -= 20;
        over.width += 40;
        over.height += 40;
        TestWindow cover(display.name(), over, true);
        cover.map();
        // What a screenshot of the player's window shows is the screen there: the cover.
        ASSERT_TRUE(eventually([&] { return !watcher.look().frame.has_value(); }, kGiveUp))
            << "the cover did not hide the frame; seen: " << watcher.history();
        cover.unmap();
    } else {
        session.xdotool({"windowminimize", "--sync", std::to_string(session.window())});
        ASSERT_TRUE(eventually([&] { return !isViewable(input.display(), window); }, kGiveUp))
            << "minimised but still on screen";
        session.xdotool({"windowactivate", "--sync", std::to_string(session.window())});
        ASSERT_TRUE(eventually([&] { return isViewable(input.display(), window); }, kGiveUp))
            << "the window did not come back";
    }

    // The first frame on screen again is the one it stopped on, and it stays.
    const auto back = watcher.waitFor([](int) { return true; }, kGiveUp);
    ASSERT_TRUE(back.has_value()) << "no frame came back; seen: " << watcher.history();
    EXPECT_EQ(*back, *stopped) << watcher.history();
    EXPECT_TRUE(watcher.holds(*stopped, stoppedFor)) << "not stopped: " << watcher.history();
    EXPECT_FALSE(session.process().waitForExit(0s).has_value()) << session.playerStderr();
}

INSTANTIATE_TEST_SUITE_P(EitherWay, HiddenAndShownAgain,
                         ::testing::Values(Hiding::Covered, Hiding::Minimised),
                         ::testing::PrintToStringParamName());

// Another window has the focus; the first click on the player reaches it all the same and
// toggles scrubbing, although openbox focuses the window with that very press. Near the left
// edge the pace is the fastest, so a player that missed the click runs on through every look,
// while a scrubbing one stands between moves and steps one frame a move.
TEST(UnderOpenbox, TheFirstClickOnTheWindowWithoutTheFocusTogglesScrubbing) {
    VirtualDisplay display;
    Openbox openbox(display.name(), {.focusOnClick = true});
    PlayerSession session(display);
    const XWindowId window = session.findWindow(kPlayerStart);
    ScreenWatcher watcher(session);
    SyntheticInput input(display.name());
    const FrameSet& frames = FrameSet::embedded();

    const auto measured = stoppedForHere(watcher);
    ASSERT_TRUE(measured.has_value()) << "no step seen: " << watcher.history();
    const Clock::duration stoppedFor = *measured;

    // openbox places the new window clear of the player's and gives it the focus.
    TestWindow other(display.name(), {0, 0, 200, 150}, false);
    other.map();
    ASSERT_TRUE(eventually([&] { return focusedWindow(input.display()) == other.id(); }, kGiveUp))
        << "the other window did not get the focus";
    const ScreenRect player = windowOnScreen(input.display(), window);
    ASSERT_FALSE(player.overlaps(windowOnScreen(input.display(), other.id())))
        << "the other window covers the player's";

    int x = player.x + 1;
    int y = player.y + 40;
    input.moveTo(x, y);
    input.sync();
    ASSERT_FALSE(hasFocus(input.display(), window)) << "the player's window had the focus";
    input.button(1, true);
    input.button(1, false);
    input.sync();

    // The first move after the click stops the run; step on to a frame whose picture is its
    // own, since the screen cannot tell frame 27 from frame 17.
    y += 40;
    input.moveTo(x, y);
    input.sync();
    auto at = stoppedFrame(watcher, kGiveUp, stoppedFor);
    ASSERT_TRUE(at.has_value()) << "not scrubbing after the click: " << watcher.history();
    while (frames.twins(*at) > 1 && y < player.y + 300) {
        y += 40;
        input.moveTo(x, y);
        input.sync();
        at = stoppedFrame(watcher, kGiveUp, stoppedFor);
        ASSERT_TRUE(at.has_value()) << watcher.history();
    }
    ASSERT_EQ(frames.twins(*at), 1) << watcher.history();

    struct Move {
        int dy;
        int by;
    };
    for (const Move move : {Move{40, +1}, Move{40, +1}, Move{-40, -1}}) {
        y += move.dy;
        input.moveTo(x, y);
        input.sync();
        *at = ring(*at + move.by);
        ASSERT_TRUE(watcher.waitForFrame(*at, kGiveUp))
            << "moved by " << move.dy << ": " << watcher.history();
        EXPECT_TRUE(watcher.holds(*at, stoppedFor))
            << "not stopped after a move by " << move.dy << ": " << watcher.history();
    }
    EXPECT_EQ(watcher.unknownShots(), 0) << watcher.history();
}

// When its X server goes away, the player ends at once with one line on stderr and a failure
// status: no hang, no crash. Cut off while it sleeps in a pause at the starting pace, and while
// it steps as fast as it can with the pointer on the drawing area's top-left corner (k = 0).
enum class Pace { Start, Fastest };

void PrintTo(Pace pace, std::ostream* out) { *out << (pace == Pace::Start ? "Start" : "Fastest"); }

class LosingTheDisplay : public ::testing::TestWithParam<Pace> {};

TEST_P(LosingTheDisplay, EndsThePlayerWithOneLineOnStderrAndAFailureStatus) {
    VirtualDisplay display;
    PlayerSession session(display);
    const XWindowId window = session.findWindow(kPlayerStart);
    {
        ScreenWatcher watcher(session);
        // Frame 0 stays while the frames are decoded; any later frame shows the loop running.
        ASSERT_TRUE(watcher.waitFor([](int f) { return f != 0; }, kPlayerStart))
            << watcher.history();
        if (GetParam() == Pace::Fastest) {
            // The start pace, from two more changes after the first frame past 0 that a look
            // caught: as many steps lie between them as the frames they show are apart (at
            // least), however many frames slow looks missed.
            const std::size_t from = watcher.changes().size() - 1;
            ASSERT_TRUE(watcher.waitForChange(kGiveUp)) << watcher.history();
            ASSERT_TRUE(watcher.waitForChange(kGiveUp)) << watcher.history();
            const auto& changes = watcher.changes();
            const std::size_t to = changes.size() - 1;
            const int steps =
                FrameSet::embedded().fewestStepsForward(changes[from].frame, changes[to].frame);
            ASSERT_GE(steps, 2) << watcher.history();
            const Clock::duration startStep = (changes[to].after - changes[from].by) / steps;
            SyntheticInput input(display.name());
            const ScreenRect area = windowOnScreen(input.display(), window);
            input.moveTo(area.x, area.y);
            input.sync();
            // At k = 0 a step takes about a microsecond: the frames must show a pace at least
            // five times the start pace before the display goes.
            const QuickerPace fast = watchForQuickerPace(watcher, startStep, 5, 12, kGiveUp);
            ASSERT_TRUE(fast.shown) << "the pace did not quicken: " << fast.describe()
                                    << "; seen: " << watcher.history();
        }
        session.disconnect();
    }  // every connection of the test's own is closed before the server goes

    display.stop();
    const auto status = session.process().waitForExit(kGiveUp);
    ASSERT_TRUE(status.has_value()) << "the player still runs without its display";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << describeWaitStatus(*status);
    const std::string said = session.playerStderr();
    std::string shown;
    for (const char c : said) {
        shown += c == '\r'   ? std::string("\\r")
                 : c == '\n' ? std::string("\\n")
                             : std::string(1, c);
    }
    std::printf("the player said: \"%s\" and ended with %s\n", shown.c_str(),
                describeWaitStatus(*status).c_str());
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << shown;
    EXPECT_TRUE(said.size() > 1 && said.back() == '\n') << shown;
}

INSTANTIATE_TEST_SUITE_P(AtEitherPace, LosingTheDisplay,
                         ::testing::Values(Pace::Start, Pace::Fastest),
                         ::testing::PrintToStringParamName());

}  // namespace
