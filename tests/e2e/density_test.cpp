// The real player on X desktops of other densities: the Xft.dpi resource set by xrdb, as desktops
// scaled to 150 % and 200 % set it, beside one that says 96. The window and its frames take the
// desktop's scale; the pointer still sets the same pace.

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "player_session.hpp"
#include "scaled_frames.hpp"
#include "test_files.hpp"
#include "virtual_display.hpp"

namespace {

using namespace std::chrono_literals;

struct Density {
    const char* name;
    int dpi;
    // The client area, 9645 x 7260 units at dpi / 1440 pixels a unit, and the frame, 9600 x
    // 7200 units, each to the nearest pixel, halves up: at 144, 964.5 is 965. Where pixels are
    // filtered, SDL's fixed-point weights against exact ones moved a channel by 4 at most over
    // all 28 frames at 144.
    ScaledScreen screen;
};

void PrintTo(const Density& density, std::ostream* out) { *out << density.name; }

constexpr Density k96{"Dpi96", 96, {643, 484, 640, 480, 0}};
constexpr Density k144{"Dpi144", 144, {965, 726, 960, 720, 4}};
constexpr Density k192{"Dpi192", 192, {1286, 968, 1280, 960, 0}};

// A screen with room for the window at 200 %.
constexpr ScreenOptions kLargeScreen{24, true, 1920, 1200};

// Sets the desktop's density as desktops do: the Xft.dpi resource on the screen's root window.
void setDesktopDpi(const VirtualDisplay& display, int dpi) {
    const TempPath resources(TempPath::Kind::File, "xft-dpi");
    std::ofstream(resources.path()) << "Xft.dpi: " << dpi << "\n";
    const ToolResult merged =
        runTool({"xrdb", "-nocpp", "-merge", resources.path().string()}, display.name(), kDeadline);
    if (!merged.ok()) {
        throw std::runtime_error("xrdb -merge failed: " + describeWaitStatus(merged.status));
    }
}

Screenshooter shooterOf(PlayerSession& session) {
    return [&session](std::string& error) { return session.screenshot(error); };
}

class AtTheDesktopsDensity : public ::testing::TestWithParam<Density> {};

TEST_P(AtTheDesktopsDensity, SizesTheWindowAndShowsEveryFrameAtThatScale) {
    const Density& density = GetParam();
    const ScaledFrames frames(density.screen);
    VirtualDisplay display(kLargeScreen);
    setDesktopDpi(display, density.dpi);
    PlayerSession session(display);
    session.findWindow(kDeadline);
    EXPECT_EQ(session.clientSize(),
              std::make_pair(density.screen.clientWidth, density.screen.clientHeight));
    for (const char* property : {"WM_NAME", "_NET_WM_NAME"}) {
        EXPECT_EQ(session.textProperty(property), kCaption) << property;
    }

    ScreenWatcher watcher(judgedAtDensity(shooterOf(session), frames),
                          session.process().startedAt());
    ASSERT_TRUE(watcher.waitForChange(kDeadline))
        << "no frame on screen at " << density.dpi << "; player: " << session.playerStderr();
    EXPECT_TRUE(firstFrameFits(watcher.changes().front(), session.process().startedAt()))
        << watcher.history();
    // Frame 0 stays a second; the next ones follow it, each shown whole at this density.
    ASSERT_TRUE(watcher.waitForFrame(2, kDeadline)) << watcher.history();
    EXPECT_EQ(watcher.faults(), "");

    session.xdotool({"key", "Escape"});
    const auto status = session.process().waitForExit(kDeadline);
    ASSERT_TRUE(status) << "the player did not end on Esc";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describeWaitStatus(*status);
    EXPECT_EQ(session.playerStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(X11, AtTheDesktopsDensity, ::testing::Values(k96, k144, k192),
                         ::testing::PrintToStringParamName());

// Steps a second seen with the pointer resting on the bottom-right pixel of the client area.
struct Pace {
    int steps = 0;        // counted between looks close enough to count them
    double seconds = 0;   // over this time
    int skippedGaps = 0;  // looks too far apart to count the steps between them
    double perSecond() const { return steps / seconds; }
};

// Between two looks at most this far apart the frames seen tell the steps taken: at the corner's
// pace (some 50 steps a second) about 12, and at twice that pace, the most the test lets pass,
// still fewer than a ring of 28. A pace too slow, which a desktop's pixels counted against the
// area's size at 96 would give, shows plainly.
constexpr auto kCountableGap = 250ms;
// At the start pace, a step a second, looks within less than this see one step at most.
constexpr auto kWithinOnePause = 900ms;
// Counted steps enough to judge a pace by.
constexpr double kCountedSeconds = 3.0;

Pace paceAtTheCorner(const Density& density) {
    const ScaledFrames frames(density.screen);
    VirtualDisplay display(kLargeScreen);
    setDesktopDpi(display, density.dpi);
    PlayerSession session(display);
    session.findWindow(kDeadline);
    ScreenWatcher watcher(judgedAtDensity(shooterOf(session), frames),
                          session.process().startedAt());
    // Frame 1 is the loop's first step: a move before it, while the frames load, is overwritten
    // by the start pace the loop sets.
    if (!watcher.waitForFrame(1, kDeadline)) {
        throw std::runtime_error("no frame 1 at " + std::to_string(density.dpi) + ": " +
                                 watcher.history());
    }
    session.xdotool({"mousemove", "--window", std::to_string(session.window()), "--sync",
                     std::to_string(density.screen.clientWidth - 1),
                     std::to_string(density.screen.clientHeight - 1)});
    // The move is taken at the end of the current second-long pause; from then on the looks of
    // less than a pause see three steps or more, which at the start pace they cannot.
    const FrameSet& set = FrameSet::embedded();
    struct Seen {
        Look look;
        int steps;  // steps at least since the look before
    };
    // The looks begun within one pause of the newest one's end, the newest always kept.
    std::deque<Seen> recent;
    bool closeLooks = false;
    for (;;) {
        const Look next = watcher.look();
        const std::optional<int> before = recent.empty() ? std::nullopt : recent.back().look.frame;
        recent.push_back(
            {next, before && next.frame ? set.fewestStepsForward(*before, *next.frame) : 0});
        while (recent.size() > 1 && next.at - recent.front().look.from >= kWithinOnePause) {
            recent.pop_front();
        }
        closeLooks = closeLooks || recent.size() > 1;
        int steps = 0;
        for (std::size_t i = 1; i < recent.size(); ++i) steps += recent[i].steps;
        if (steps >= 3) break;
        if (next.at - session.process().startedAt() > kDeadline + kDeadline) {
            if (!closeLooks) return Pace{};  // too slow to tell: nothing counted
            throw std::runtime_error("the pace stayed slow at " + std::to_string(density.dpi) +
                                     ": " + watcher.history());
        }
    }
    Pace pace;
    Look last = watcher.look();
    const auto giveUp = Clock::now() + 40s;
    while (pace.seconds < kCountedSeconds && Clock::now() < giveUp) {
        const Look next = watcher.look();
        if (last.frame && next.frame && next.at - last.from <= kCountableGap) {
            pace.steps += set.fewestStepsForward(*last.frame, *next.frame);
            // From the middle of one look to the middle of the next.
            pace.seconds +=
                std::chrono::duration<double>((next.from - last.from) +
                                              ((next.at - next.from) - (last.at - last.from)) / 2)
                    .count();
        } else {
            ++pace.skippedGaps;
        }
        last = next;
    }
    session.xdotool({"key", "Escape"});
    session.process().waitForExit(kDeadline);
    return pace;
}

TEST(AtEveryDensity, ThePointerAtTheBottomRightCornerSetsTheSamePaceAsAt96) {
    // k runs from 0 at the top-left to about 19500 at the bottom-right corner, at every density:
    // some 20 ms a step. Scaling the pointer's pixels but not the area's, or the other way
    // round, would make that pace four times slower or quicker at 192.
    const Pace at96 = paceAtTheCorner(k96);
    if (at96.seconds < kCountedSeconds) {
        GTEST_SKIP() << "looks too far apart to count steps at 96: " << at96.skippedGaps;
    }
    for (const Density& density : {k144, k192}) {
        const Pace pace = paceAtTheCorner(density);
        if (pace.seconds < kCountedSeconds) {
            GTEST_SKIP() << "looks too far apart to count steps at " << density.dpi << ": "
                         << pace.skippedGaps;
        }
        const double ratio = pace.perSecond() / at96.perSecond();
        EXPECT_GT(ratio, 0.5) << density.dpi << ": " << pace.perSecond() << " steps a second, "
                              << at96.perSecond() << " at 96";
        EXPECT_LT(ratio, 2.0) << density.dpi << ": " << pace.perSecond() << " steps a second, "
                              << at96.perSecond() << " at 96";
        std::printf("at %d: %.1f steps a second (%d in %.2f s), at 96: %.1f\n", density.dpi,
                    pace.perSecond(), pace.steps, pace.seconds, at96.perSecond());
    }
}

}  // namespace
