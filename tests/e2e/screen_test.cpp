// The real player on the X screens people run: 24 bits, 24 bits without shared memory (as for a
// program shown on another machine), 16 and 15 bits, and 30 bits (10 bits a channel); and a
// screen of 8 bits, on which it cannot draw and says so.

#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "player_session.hpp"
#include "virtual_display.hpp"
#include "x_desktop.hpp"

namespace {

struct Screen {
    const char* name;
    ScreenOptions options;
    // How far a channel on screen may lie from the decoded frame's: 16-bit pixels keep the top
    // 5 bits of red and blue and 6 of green (15-bit ones 5 of each), and the screenshot widens
    // them again, which moves a value by up to 7. Screens of 24 and 30 bits show the decoded
    // values exactly.
    int tolerance;
};

void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.name; }

class OnEveryScreen : public ::testing::TestWithParam<Screen> {};

TEST_P(OnEveryScreen, ShowsFrameZeroThenPlaysAndEndsOnEsc) {
    const Screen& screen = GetParam();
    FrameSet::embedded();
    VirtualDisplay display(screen.options);
    // Screens of 30 bits have no plain copy: the player draws through SDL's renderer.
    PlayerSession session(
        display, screen.options.depth == 30 ? leakChecksOffForMesa() : SpawnOptions{}.environment);
    session.findWindow(kDeadline);
    EXPECT_EQ(session.clientSize(), std::make_pair(kClientWidth, kClientHeight));

    ScreenWatcher watcher(session, screen.tolerance);
    const auto first = watcher.waitForChange(kDeadline);
    ASSERT_TRUE(first) << "no frame on screen; player: " << session.playerStderr();
    EXPECT_TRUE(firstFrameFits(watcher.changes().front(), session.process().startedAt()))
        << watcher.history();
    const auto next = watcher.waitForChange(kDeadline);
    ASSERT_TRUE(next) << "frame 0 stayed; seen: " << watcher.history();
    if (screen.options.sharedMemory) {
        EXPECT_EQ(watcher.faults(), "");
    } else {
        // Without shared memory the picture travels to the server in several requests, and a
        // look can fall between two of them and see rows of two frames: one or two such looks
        // at a change, never a look with no frame while one stays.
        EXPECT_LE(watcher.unknownShots(), 2 * (static_cast<int>(watcher.changes().size()) - 1))
            << watcher.history();
    }

    session.xdotool({"key", "Escape"});
    const auto status = session.process().waitForExit(kDeadline);
    ASSERT_TRUE(status) << "the player did not end on Esc";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describeWaitStatus(*status);
    EXPECT_EQ(session.playerStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(X11, OnEveryScreen,
                         ::testing::Values(Screen{"Depth24", {24, true}, 0},
                                           Screen{"Depth24WithoutSharedMemory", {24, false}, 0},
                                           Screen{"Depth16", {16, true}, 7},
                                           Screen{"Depth15", {15, true}, 7},
                                           Screen{"Depth30", {30, true}, 0}),
                         ::testing::PrintToStringParamName());

// The window comes with frame 0 in it: every look at it, from the first moment it is mapped
// to the first step, shows frame 0, strips and all; never an empty, grey or half-drawn window.
// A slower observer only takes fewer looks.
struct FirstSight {
    const char* name;
    ScreenOptions options;
    int tolerance;       // as for Screen
    bool windowManager;  // openbox puts the window in a frame of its own as it maps it
};

void PrintTo(const FirstSight& sight, std::ostream* out) { *out << sight.name; }

class FromItsFirstSight : public ::testing::TestWithParam<FirstSight> {};

TEST_P(FromItsFirstSight, TheWindowShowsFrameZeroUntilTheFirstStep) {
    const FirstSight& sight = GetParam();
    const FrameSet& frames = FrameSet::embedded();
    VirtualDisplay display(sight.options);
    std::optional<Openbox> openbox;
    if (sight.windowManager) openbox.emplace(display.name(), Openbox::Options{});
    PlayerSession session(
        display, sight.options.depth == 30 ? leakChecksOffForMesa() : SpawnOptions{}.environment);
    session.findWindow(kDeadline);  // as soon as it is viewable

    int looks = 0;
    std::vector<int> showingNoFrame;  // the looks that showed no frame, counted from 1
    std::optional<int> next;
    const auto giveUp = Clock::now() + kDeadline;
    while (!next && Clock::now() < giveUp) {
        std::string error;
        const auto shot = session.screenshot(error);
        ASSERT_TRUE(shot) << "look " << looks + 1 << ": " << error;
        ++looks;
        const auto frame = frames.identify(*shot, sight.tolerance);
        if (!frame) {
            // Without shared memory frame 1 travels in several requests, and any number of
            // looks, as many as the observer's speed allows, may fall inside that transfer: such
            // a look is no fault when each of its rows is a row of frame 0 or of frame 1.
            const bool betweenTheFirstTwo =
                !sight.options.sharedMemory && frames.rowsOfEither(*shot, 0, 1, sight.tolerance);
            if (!betweenTheFirstTwo) showingNoFrame.push_back(looks);
        } else if (*frame != frames.shownAs(0)) {
            next = frame;
        }
    }
    ASSERT_TRUE(next) << "no step within the deadline; player: " << session.playerStderr();
    EXPECT_EQ(*next, frames.shownAs(1)) << "the first step showed another frame";
    EXPECT_TRUE(showingNoFrame.empty())
        << "looks " << ::testing::PrintToString(showingNoFrame) << " of " << looks
        << " showed no frame before the first step";
    session.disconnect();
}

constexpr FirstSight kFirstSights[] = {
    {"Depth24", {24, true}, 0, false},
    {"Depth24WithoutSharedMemory", {24, false}, 0, false},
    {"Depth16", {16, true}, 7, false},
    {"Depth30", {30, true}, 0, false},
    {"Depth24UnderOpenbox", {24, true}, 0, true},
};

INSTANTIATE_TEST_SUITE_P(X11, FromItsFirstSight, ::testing::ValuesIn(kFirstSights),
                         ::testing::PrintToStringParamName());

TEST(OnAScreenOf8Bits, SaysInOneLineWhatItNeedsAndEndsWithStatus1) {
    VirtualDisplay display({8, true});
    PlayerSession session(display);
    const auto status = session.process().waitForExit(kDeadline);
    ASSERT_TRUE(status) << "the player still runs on a screen it cannot draw on";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << describeWaitStatus(*status);
    const std::string said = session.playerStderr();
    EXPECT_EQ(said.rfind("quandelmirot: cannot draw on this screen: it has 8 bits a pixel", 0), 0u)
        << said;
    EXPECT_NE(said.find("the player needs a TrueColor screen of 15 bits a pixel or more\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
}

}  // namespace
