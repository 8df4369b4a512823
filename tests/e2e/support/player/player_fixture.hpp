#pragma once

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "frame_set.hpp"
#include "key_walk.hpp"
#include "player_session.hpp"

// The fixture of a test that watches a player through screenshots, under X or Wayland, for the
// test binaries (GoogleTest). At the end of every test the screenshots must have shown no fault,
// and a test that failed prints what the player wrote to stderr.
class WatchedPlayerTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (watcher_) {
            EXPECT_EQ(watcher_->faults(), "");
        }
        if (HasFailure()) {
            if (const std::optional<std::string> said = playerStderr()) {
                std::printf("player stderr: %s\n", said->c_str());
            }
        }
    }

    // What the player wrote to stderr so far; nullopt when none was launched.
    virtual std::optional<std::string> playerStderr() const = 0;

    // Moves the pointer to the drawing area's top-left corner, where the pause is a single idle
    // step; the move is taken at the end of the current pause, within `keyEffect`. From then on
    // the frames seen must show a pace at least five times quicker than `startStep`, the start
    // pace (it is some thousand times).
    void expectQuickerPaceAtTheCorner(Clock::duration startStep, Clock::duration keyEffect,
                                      const std::function<void(int x, int y)>& movePointer) {
        movePointer(1, 1);
        ASSERT_TRUE(watcher_->waitForChange(keyEffect).has_value()) << watcher_->history();
        constexpr int kFactor = 5;
        const QuickerPace fast = watchForQuickerPace(*watcher_, startStep, kFactor, 12, kDeadline);
        EXPECT_TRUE(fast.shown) << "not " << kFactor << " times quicker than a step of at least "
                                << std::chrono::duration<double>(startStep).count()
                                << " s at the start: " << fast.describe()
                                << "; seen: " << watcher_->history();
    }

    // Types the keys of kKeyWalk with `type`, one by one, on an animation stopped on frame
    // `stoppedOn` in cycle mode at the start pace. A key that steps must show its frame within
    // `keyEffect`, and the animation must then hold it for `hold`, longer than a step at the start
    // pace as the desktop's looks can tell; a key that runs must show the run it starts (judgeRun)
    // over three frames. A fatal failure returns from here only; the caller checks
    // HasFatalFailure().
    void expectKeyWalk(int stoppedOn, Clock::duration hold, Clock::duration keyEffect,
                       const std::function<void(const std::string& key)>& type) {
        const FrameSet& frames = FrameSet::embedded();
        // Each frame the walk steps to then tells where the player is, whichever picture repeats.
        ASSERT_EQ(frames.twins(stoppedOn), 1)
            << "the walk starts on frame " << stoppedOn << ", whose picture another frame repeats";
        int at = stoppedOn;
        for (const KeyStep& step : kKeyWalk) {
            type(step.key);
            at = ring(at + step.by);
            if (step.runs == 0) {
                ASSERT_TRUE(watcher_->waitForFrame(at, keyEffect))
                    << "after \"" << step.key << "\": " << watcher_->history();
                EXPECT_TRUE(watcher_->holds(at, hold))
                    << "not stopped after \"" << step.key << "\": " << watcher_->history();
                continue;
            }
            constexpr std::size_t kRunFrames = 3;
            const std::vector<int> came = watcher_->nextFrames(kRunFrames, keyEffect);
            ASSERT_EQ(came.size(), kRunFrames)
                << "no run after \"" << step.key << "\": " << watcher_->history();
            const std::vector<Change> seen(watcher_->changes().end() - kRunFrames,
                                           watcher_->changes().end());
            EXPECT_EQ(judgeRun(seen, at, step.runs, kStartStepAtLeast), "")
                << "after \"" << step.key << "\": " << watcher_->history();
        }
    }

    // Right after a click: the motion goes on until the pointer moves; then each vertical move
    // steps one frame, down forward and up back, and the animation stands between moves. A
    // fatal failure returns from here only; the caller checks HasFatalFailure().
    void expectScrubbing(const std::function<void(int x, int y)>& movePointer) {
        using namespace std::chrono_literals;
        const FrameSet& frames = FrameSet::embedded();
        const auto steady = [this] {
            return watcher_->waitFor([this](int f) { return watcher_->holds(f, 400ms); },
                                     kDeadline);
        };
        int x = 1;
        int y = 40;
        movePointer(x, y);
        auto stopped = steady();
        ASSERT_TRUE(stopped.has_value())
            << "no stop after the first scrub move: " << watcher_->history();
        // Where the run stopped is known only from the screen, which cannot tell frame 27 from
        // frame 17: step on to a frame whose picture is its own.
        while (frames.twins(*stopped) > 1 && y < 200) {
            y += 20;
            movePointer(x, y);
            stopped = steady();
            ASSERT_TRUE(stopped.has_value()) << watcher_->history();
        }
        ASSERT_EQ(frames.twins(*stopped), 1) << watcher_->history();

        struct Move {
            int dx, dy;
            int by;
            const char* what;
        };
        const Move moves[] = {
            {0, 40, +1, "down"},      {0, 40, +1, "down"}, {0, -60, -1, "up"},
            {200, 0, +1, "sideways"}, {0, -40, -1, "up"},  {0, -10, -1, "up"},
        };
        int at = *stopped;
        for (const Move& move : moves) {
            x += move.dx;
            y += move.dy;
            movePointer(x, y);
            at = ring(at + move.by);
            ASSERT_TRUE(watcher_->waitForFrame(at, kDeadline))
                << move.what << " to " << x << "," << y << ": " << watcher_->history();
            EXPECT_TRUE(watcher_->holds(at, 300ms))
                << "not stopped after " << move.what << ": " << watcher_->history();
        }
    }

    // Once a request to end `player` was sent: looks go on until the window goes, and the player
    // must end within kDeadline with exit status 0. The request is taken by the next pass to take
    // its input, at the end of the current pause, before that pass paints its frame; or, when it
    // came just after that pass took its input, by the pass after. So at most one more frame
    // comes on screen after the one a look shows once it was sent, at any pace: more, and the
    // player went on stepping.
    void expectEndWithStatusZero(ChildProcess& player) {
        using namespace std::chrono_literals;
        const auto lookIfThere = [this] {
            try {
                watcher_->look();
            } catch (const std::runtime_error&) {
                // The window is gone or going: the player is ending. Should it not end, the
                // deadline below tells.
            }
        };
        lookIfThere();
        const std::size_t shownWhenSent = watcher_->changes().size();
        const auto deadline = Clock::now() + kDeadline;
        std::optional<int> status;
        while (!(status = player.waitForExit(0s)) && Clock::now() < deadline) {
            lookIfThere();
            std::this_thread::sleep_for(5ms);
        }
        if (!status) {
            status = player.waitForExit(0s);
        }
        ASSERT_TRUE(status.has_value())
            << "still running " << std::chrono::duration<double>(kDeadline).count()
            << " s after the request; seen: " << watcher_->history();
        EXPECT_LE(watcher_->changes().size() - shownWhenSent, 1u)
            << "frames came after the request: " << watcher_->history();
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << describeWaitStatus(*status) << "; stderr: " << playerStderr().value_or("");
    }

    std::unique_ptr<ScreenWatcher> watcher_;
};
