// The real player on the X screens people run: 24 bits, 24 bits without shared memory (as for a
// program shown on another machine), 16 and 15 bits, and 30 bits (10 bits a channel); and a
// screen of 8 bits, on which it cannot draw and says so.

#include <sys/wait.h>

#include <chrono>
#include <ostream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "player_session.hpp"
#include "virtual_display.hpp"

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
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             return std::string(info.param.name);
                         });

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
