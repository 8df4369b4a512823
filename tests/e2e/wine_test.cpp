// The Windows build under Wine on a private X server with openbox, driven with xdotool and
// watched through screenshots that must equal the frames the program carries, pixel for pixel.
// The frames are the Linux build's decoding of the same stream: the Windows build's own
// decoding must give the very same pixels.

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wine_fixture.hpp"

namespace {

using namespace std::chrono_literals;

// Under Wine a frame the player draws reaches the X server only when the player next looks at
// its messages, a pause later: the screen shows a frame while the player already shows the
// next. So a key typed at the start pace of a frame a second shows within three pauses, and a
// frame later than on X.
constexpr auto kKeyEffect = 4500ms;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

class WinePlayerTest : public WineDesktopTest {
protected:
    // Watches the player's window at 96 pixels an inch.
    void launchAndWatch() {
        launchPlayer();
        watch();
    }

    // Types `keys` where the keyboard focus is, as a user's typing does.
    void type(const std::string& keys) { session_->xdotool({"type", "--delay", "0", keys}); }

    void movePointer(int x, int y) {
        session_->xdotool({"mousemove", "--window", std::to_string(session_->window()), "--sync",
                           std::to_string(x), std::to_string(y)});
    }

    // The longest step seen so far between two frames, leaving out the first, which also
    // waits for the frames being decoded. Taken while the player runs at its start pace, twice
    // that is how long a stopped player must hold its frame, at whatever speed the machine runs.
    Clock::duration longestStepSoFar() const {
        const std::vector<Change>& changes = watcher_->changes();
        Clock::duration longest = 1s;
        for (std::size_t i = 2; i < changes.size(); ++i) {
            longest = std::max(longest, changes[i].by - changes[i - 1].after);
        }
        return longest;
    }
};

TEST_F(WinePlayerTest, OpensItsCaptionedWindowAndShowsFrameZeroFirstThenTheFramesInOrder) {
    launchAndWatch();
    for (const char* property : {"WM_NAME", "_NET_WM_NAME"}) {
        const std::string caption = session_->textProperty(property);
        EXPECT_EQ(caption, kCaption) << property;
        EXPECT_EQ(caption.size(), 83u) << property;
    }
    EXPECT_EQ(session_->clientSize(), std::make_pair(kClientWidth, kClientHeight));

    // Shots are compared with no tolerance: the frame and the grey strips beside it exactly
    // (the fixture's end checks the strips of every shot).
    const auto first = watcher_->waitFor([](int) { return true; }, kPlayerStart);
    ASSERT_TRUE(first.has_value()) << "no frame came on screen";
    // Frame 0 stays a second at least from the moment the window is shown, which came after
    // the last look that did not find the window.
    EXPECT_TRUE(firstFrameFits(watcher_->changes().front(), session_->absentAt()))
        << "first came frame " << *first << ": " << watcher_->history();
    EXPECT_EQ(watcher_->nextFrames(3, kKeyEffect),
              FrameSet::embedded().shown({*first + 1, *first + 2, *first + 3}))
        << watcher_->history();
    std::printf("launch to frame %d on screen under Wine: at most %.3f s\n", *first,
                seconds(watcher_->changes().front().by - session_->process().startedAt()));
}

TEST_F(WinePlayerTest, StarStopsOnTheNextFrameDotAndSlashStepAndPlusRunsAgain) {
    launchAndWatch();
    // Typed as frame 2 comes: the frames in play then stay well below 17, the frame 27 repeats,
    // so that each frame seen tells where the player is.
    ASSERT_TRUE(watcher_->waitForFrame(2, kPlayerStart)) << watcher_->history();

    // Each pass takes its input after its pause and then steps, and "*" steps one frame on and
    // stops. Typed on frame 2 on X, frames 3 and 4 come and 4 stays: the frame drawn after the
    // pause is the one the run was stepping to. Under Wine, where frames reach the screen a
    // pause late, one more may come; and when typing or looking was slow and the look after it
    // saw frame L, the run stops no later than L + 4. It goes on frame by frame up to there.
    const Clock::duration hold = 2 * longestStepSoFar();
    type("*");
    const Look typedOn = watcher_->look();
    ASSERT_TRUE(typedOn.frame.has_value()) << watcher_->history();
    std::vector<int> came;
    while (came.size() < 5) {
        const auto next = watcher_->waitForChange(kKeyEffect);
        if (!next) break;
        came.push_back(*next);
    }
    ASSERT_LE(came.size(), 4u) << "still running after \"*\": " << watcher_->history();
    std::vector<int> run;
    for (std::size_t i = 1; i <= came.size(); ++i) {
        run.push_back(*typedOn.frame + static_cast<int>(i));
    }
    ASSERT_EQ(came, FrameSet::embedded().shown(run)) << watcher_->history();
    const int stop = *typedOn.frame + static_cast<int>(came.size());
    EXPECT_GE(stop, 4) << "stopped before the step after the one under way: "
                       << watcher_->history();
    int at = stop;
    EXPECT_TRUE(watcher_->holds(at, hold)) << "not stopped: " << watcher_->history();

    expectKeyWalk(at, hold, kKeyEffect, [this](const std::string& key) { type(key); });
}

TEST_F(WinePlayerTest, PointerSpeedsUpAtTheTopLeftCornerAndScrubsAfterAClick) {
    launchAndWatch();
    // The start pace, from the player's own steps 1 to 3.
    ASSERT_TRUE(watcher_->waitForFrame(3, kPlayerStart)) << watcher_->history();
    const auto& changes = watcher_->changes();
    ASSERT_GE(changes.size(), 3u) << watcher_->history();
    const std::size_t three = changes.size() - 1;
    ASSERT_EQ(changes[three - 2].frame, 1) << watcher_->history();
    const Clock::duration startStep = stepAtLeast(changes, three - 2, three);

    const auto move = [this](int x, int y) { movePointer(x, y); };
    expectQuickerPaceAtTheCorner(startStep, kKeyEffect, move);
    if (HasFatalFailure()) return;
    session_->xdotool({"click", "1"});
    expectScrubbing(move);
}

// Every way to end the program ends it with exit status 0, which comes back as wine's own.
class WinePlayerEndTest : public WinePlayerTest,
                          public ::testing::WithParamInterface<EndRequest> {};

TEST_P(WinePlayerEndTest, EndsTheProgramWithStatusZero) {
    launchAndWatch();
    // Past frame 0, which stays while the frames are decoded: the loop runs.
    ASSERT_TRUE(watcher_->waitFor([](int f) { return f != 0; }, kPlayerStart))
        << watcher_->history();
    ASSERT_FALSE(session_->process().waitForExit(0s).has_value()) << "ended by itself";

    session_->requestEnd(GetParam());
    expectEndWithStatusZero(session_->process());
}

INSTANTIATE_TEST_SUITE_P(EveryWay, WinePlayerEndTest,
                         ::testing::Values(EndRequest::EscapeKey, EndRequest::DoubleClick,
                                           EndRequest::CloseRequest, EndRequest::CloseButton),
                         ::testing::PrintToStringParamName());

// Windows' scale setting of 150 %, as Wine keeps it: 144 pixels an inch. The client area is
// 9645 x 7260 units at 144 / 1440 pixels a unit, 964.5 x 726 to the nearest pixel, halves up;
// the frame 960 x 720, filtered, each channel within 4 of exact weights as on X at 144.
constexpr ScaledScreen k150Percent{965, 726, 960, 720, 4};

TEST_F(WinePlayerTest, AtLogPixels144SizesTheWindowAndShowsTheFramesAtThatScale) {
    prefix_->wineOrThrow({"reg", "add", R"(HKCU\Control Panel\Desktop)", "/v", "LogPixels", "/t",
                          "REG_DWORD", "/d", "144", "/f"},
                         kDeadline);
    prefix_->stopServer();  // the next server reads the density anew
    const ScaledFrames frames(k150Percent);
    launchPlayer();
    EXPECT_EQ(session_->clientSize(),
              std::make_pair(k150Percent.clientWidth, k150Percent.clientHeight));
    EXPECT_EQ(session_->textProperty("WM_NAME"), kCaption);

    watch(frames);
    const auto first = watcher_->waitFor([](int) { return true; }, kPlayerStart);
    ASSERT_TRUE(first.has_value()) << "no frame on screen at 144";
    EXPECT_TRUE(firstFrameFits(watcher_->changes().front(), session_->absentAt()))
        << "first came frame " << *first << ": " << watcher_->history();
    EXPECT_EQ(watcher_->nextFrames(2, kKeyEffect),
              FrameSet::embedded().shown({*first + 1, *first + 2}))
        << watcher_->history();

    session_->xdotool({"key", "Escape"});
    const auto status = session_->process().waitForExit(kDeadline);
    ASSERT_TRUE(status.has_value()) << "the player did not end on Esc";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describeWaitStatus(*status);
}

}  // namespace
