// The real player on a private X server, driven with xdotool and watched through screenshots
// that must equal the frames the program carries, pixel for pixel.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "player_fixture.hpp"
#include "player_session.hpp"
#include "virtual_display.hpp"

namespace {

using namespace std::chrono_literals;

// At the pace the player starts with, one frame a second.
constexpr auto kOneStep = 1000ms;
// Long enough for a running animation at that pace to change frame, with room to spare.
constexpr auto kStopped = 1200ms;
// A key typed while the animation is stopped shows within two steps.
constexpr auto kKeyEffect = 2 * kOneStep + 800ms;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

class PlayerTest : public WatchedPlayerTest {
protected:
    // One X server for all tests of a run; ctest runs each test alone, so each gets its own.
    static void TearDownTestSuite() { display_.reset(); }

    void SetUp() override {
        FrameSet::embedded();  // the expected frames; throws if the stream does not read
        if (!display_) {
            display_ = std::make_unique<VirtualDisplay>();
        }
        session_ = std::make_unique<PlayerSession>(*display_);
        window_ = std::to_string(session_->findWindow(kPlayerStart));
        watcher_ = std::make_unique<ScreenWatcher>(*session_);
    }

    void TearDown() override {
        WatchedPlayerTest::TearDown();
        watcher_.reset();
        session_.reset();
    }

    std::optional<std::string> playerStderr() const override {
        if (!session_) {
            return std::nullopt;
        }
        return session_->playerStderr();
    }

    void type(const std::string& keys) {
        // No --window: the keys go where the keyboard focus is, as a user's typing does.
        session_->xdotool({"type", "--delay", "0", keys});
    }

    void movePointer(int x, int y) {
        session_->xdotool(
            {"mousemove", "--window", window_, "--sync", std::to_string(x), std::to_string(y)});
    }

    void click() { session_->xdotool({"click", "1"}); }

    // Types `keys` as soon as the next frame comes on screen, which must be frame `fresh`, one
    // step after the frame seen before it, in a run whose frame i steps after `fresh` is
    // run(i); then checks the frames that come. A pass takes its input before it paints its
    // frame, so keys that arrive while a frame is on screen are taken by the next pass, which
    // paints the frame the run was already stepping to, the turn, and act on the step after
    // it. The frames seen must be the run up to the turn, t steps after `fresh`, then after(t,
    // n), the n frames that follow that turn (fewer when the keys stop the run), n making the
    // frames seen after `fresh` as many for every turn allowed.
    //
    // The turn is the frame after `fresh` when the keys surely reached the player before its
    // next pass took its input: they were sent within half a step of the start pace (measured
    // on the two frames before) after the frame still on screen then came. Otherwise (xdotool or
    // a screenshot was slow) the looks only bound it, from the frame after `fresh` to two steps
    // past the frame the first look after typing showed, and any turn in that range passes.
    // `last` is the last frame seen.
    ::testing::AssertionResult typeOnFreshFrame(
        const std::string& keys, int fresh, const std::function<int(int)>& run,
        const std::function<std::vector<int>(int, int)>& after, int afterTurn, int& last) {
        const FrameSet& frames = FrameSet::embedded();
        const auto seen = watcher_->waitForChange(kKeyEffect);
        if (seen != frames.shownAs(fresh) || watcher_->changes().size() < 2) {
            return ::testing::AssertionFailure() << "the frame to type on, " << fresh
                                                 << ", did not come next: " << watcher_->history();
        }
        const std::size_t at = watcher_->changes().size() - 1;
        const Clock::duration step = stepAtLeast(watcher_->changes(), at - 1, at);
        type(keys);
        const auto sentBy = Clock::now();
        const Look afterTyping = watcher_->look();
        int stepsOn = 0;  // from `fresh` to the frame on screen once the keys were sent
        while (stepsOn < kFrameCount &&
               frames.shownAs(run(stepsOn)) != afterTyping.frame.value_or(-1)) {
            ++stepsOn;
        }
        if (stepsOn == kFrameCount) {
            return ::testing::AssertionFailure()
                   << "after typing, a frame off the run: " << watcher_->history();
        }
        const bool beforeNextInput = sentBy - watcher_->changes().back().after < step / 2;
        const int earliest = 1;
        const int latest = stepsOn + (beforeNextInput ? 1 : 2);

        // The frames after `fresh`: those the look after typing saw, then the rest.
        std::vector<int> got;
        for (std::size_t i = at + 1; i < watcher_->changes().size(); ++i) {
            got.push_back(watcher_->changes()[i].frame);
        }
        const int wanted = latest + afterTurn;
        if (got.size() < static_cast<std::size_t>(wanted)) {
            const std::vector<int> more =
                watcher_->nextFrames(static_cast<std::size_t>(wanted) - got.size(), kKeyEffect);
            got.insert(got.end(), more.begin(), more.end());
        }
        last = got.empty() ? fresh : got.back();
        std::ostringstream tried;
        for (int turn = earliest; turn <= latest; ++turn) {
            std::vector<int> expected;
            for (int i = 1; i <= turn; ++i) {
                expected.push_back(run(i));
            }
            const std::vector<int> then = after(turn, wanted - turn);
            expected.insert(expected.end(), then.begin(), then.end());
            expected = frames.shown(expected);
            if (got == expected) {
                return ::testing::AssertionSuccess();
            }
            tried << " [";
            for (const int f : expected) tried << " " << f;
            tried << " ]";
        }
        std::ostringstream message;
        message << "after \"" << keys << "\" on frame " << fresh << " came";
        for (const int f : got) message << " " << f;
        message << "; expected, turning " << earliest << " to " << latest
                << " steps after it:" << tried.str() << "; seen: " << watcher_->history();
        return ::testing::AssertionFailure() << message.str();
    }

    static std::unique_ptr<VirtualDisplay> display_;
    std::unique_ptr<PlayerSession> session_;
    std::string window_;  // as the X tools take it
};

std::unique_ptr<VirtualDisplay> PlayerTest::display_;

TEST_F(PlayerTest, WindowHasTheUsageCaptionTheClientAreaSizeAndTheApplicationsClass) {
    for (const char* property : {"WM_NAME", "_NET_WM_NAME"}) {
        const std::string caption = session_->textProperty(property);
        EXPECT_EQ(caption, kCaption) << property;
        EXPECT_EQ(caption.size(), 83u) << property;
    }
    EXPECT_EQ(session_->clientSize(), std::make_pair(kClientWidth, kClientHeight));
    // Instance and class name the application id, as the desktop entry does.
    const std::string id = E2E_APP_ID;
    EXPECT_EQ(session_->textProperty("WM_CLASS"), id + "\", \"" + id);
}

TEST_F(PlayerTest, ShowsFrameZeroFirstThenOneFrameASecondInOrder) {
    const auto first = watcher_->waitFor([](int) { return true; }, kPlayerStart);
    ASSERT_TRUE(first.has_value()) << "no frame came on screen";
    EXPECT_EQ(*first, 0);
    ASSERT_TRUE(watcher_->waitForFrame(4, kPlayerStart)) << watcher_->history();

    const auto& changes = watcher_->changes();
    std::vector<int> order;
    for (const Change& seen : changes) {
        order.push_back(seen.frame);
    }
    ASSERT_EQ(order, FrameSet::embedded().shown({0, 1, 2, 3, 4})) << watcher_->history();
    // Each change is known only to lie between two looks, so the time between two changes is
    // known as a range, which slow looks only widen. Every step must reach above 0.8 s: no
    // pause of a second ends early. The steps after the first, which also waits for the
    // frames being decoded, keep one pace: none surely took twice as long as another can
    // have taken.
    Clock::duration shortest = Clock::duration::max();
    for (std::size_t i = 2; i < changes.size(); ++i) {
        shortest = std::min(shortest, changes[i].by - changes[i - 1].after);
    }
    for (std::size_t i = 1; i < changes.size(); ++i) {
        const double atMost = seconds(changes[i].by - changes[i - 1].after);
        const double atLeast = seconds(changes[i].after - changes[i - 1].by);
        EXPECT_GT(atMost, 0.8) << "before frame " << changes[i].frame << ": "
                               << watcher_->history();
        if (i >= 2) {
            EXPECT_LT(atLeast, 2 * seconds(shortest))
                << "before frame " << changes[i].frame << ": " << watcher_->history();
        }
    }
    std::printf("launch to frame 0 on screen: at most %.3f s\n",
                seconds(changes.front().by - session_->process().startedAt()));
}

TEST_F(PlayerTest, StarStopsOneFrameOnThenStarAndSlashStepAndPlusRunsAgain) {
    ASSERT_TRUE(watcher_->waitForFrame(1, kPlayerStart)) << watcher_->history();

    // From the motion at start, "*" goes one frame further than the step already under way
    // and stops there: typed on frame 2, 3 and 4 come, and 4 stays.
    const auto run = [](int i) { return ring(2 + i); };
    int at = 0;
    // A stop shows one frame after the turn, however many more are waited for.
    ASSERT_TRUE(typeOnFreshFrame(
        "*", 2, run, [&run](int t, int) { return std::vector<int>{run(t) + 1}; }, 1, at));
    EXPECT_TRUE(watcher_->holds(at, kStopped)) << "not stopped: " << watcher_->history();

    expectKeyWalk(at, kStopped, kKeyEffect, [this](const std::string& key) { type(key); });
}

// Swing mode steps over the marker frames 18 to 26 by position 0 to 8 and turns at either end.
struct Swing {
    int position;
    int direction;  // of the next step, +1 or -1

    Swing step() const {
        const int d = position == 8 ? -1 : position == 0 ? +1 : direction;
        return {position + d, position + d == 8 ? -1 : position + d == 0 ? +1 : d};
    }
    int frame() const { return 18 + position; }
};

// `count` frames of a cycle-mode run going `direction` from frame `from`, which is not among
// them.
std::vector<int> cycleRun(int from, int direction, int count) {
    std::vector<int> frames;
    for (int j = 1; j <= count; ++j) frames.push_back(ring(from + j * direction));
    return frames;
}

TEST_F(PlayerTest, MinusRunsBackCommaForwardAndSpaceSwitchesToTheMarkerFramesAndBack) {
    ASSERT_TRUE(watcher_->waitForFrame(1, kPlayerStart)) << watcher_->history();

    // "-" jumps six frames back from the frame stepped to meanwhile and runs backward: typed on
    // frame 2, 3, 25 and 24 come.
    const auto forward = [](int from) {
        return std::function<int(int)>([from](int i) { return ring(from + i); });
    };
    const auto backward = [](int from) {
        return std::function<int(int)>([from](int i) { return ring(from - i); });
    };
    int last = 0;
    auto run = forward(2);
    ASSERT_TRUE(typeOnFreshFrame(
        "-", 2, run,
        [&run](int t, int n) {
            std::vector<int> then{ring(run(t) - 6)};
            const std::vector<int> more = cycleRun(then.back(), -1, n - 1);
            then.insert(then.end(), more.begin(), more.end());
            return then;
        },
        2, last));

    // "," is "+": from the backward run it turns forward with a jump of two: typed on frame
    // 23, 22, 24 and 25 come.
    run = backward(ring(last - 1));
    ASSERT_TRUE(typeOnFreshFrame(
        ",", ring(last - 1), run,
        [&run](int t, int n) {
            std::vector<int> then{ring(run(t) + 2)};
            const std::vector<int> more = cycleRun(then.back(), +1, n - 1);
            then.insert(then.end(), more.begin(), more.end());
            return then;
        },
        2, last));

    // Space: swing mode takes the cycle position on and goes on forward from position
    // (position + 1) rem 9: typed on frame 26, 27 comes, then (27 + 1) rem 9 = 1, frame 19,
    // and 20.
    run = forward(ring(last + 1));
    ASSERT_TRUE(typeOnFreshFrame(
        " ", ring(last + 1), run,
        [&run](int t, int n) {
            const int position = (run(t) + 1) % 9;
            Swing swing{position, position == 8 ? -1 : +1};
            std::vector<int> then{swing.frame()};
            for (int j = 1; j < n; ++j) {
                swing = swing.step();
                then.push_back(swing.frame());
            }
            return then;
        },
        2, last));

    // Space again: back to cycle mode, one frame on from the swing position, the way the swing
    // went: typed on frame 21 (position 3), 22 comes (position 4), then 5 and 6. At either end
    // the swing has already written its turn: at 26 a "-" from position 9 (3, then backward),
    // at 18 a "+" from position -1 (1, then forward).
    // The swing as it stands at `last`: its direction from the frame before, or the end it is at.
    Swing swing{last - 18, last == 26 ? -1 : last == 18 ? +1 : 0};
    {
        const auto& changes = watcher_->changes();
        ASSERT_GE(changes.size(), 2u);
        if (swing.direction == 0) {
            swing.direction = changes.back().frame > changes[changes.size() - 2].frame ? +1 : -1;
        }
    }
    const Swing fresh = swing.step();
    run = [fresh](int i) {
        Swing s = fresh;
        for (int j = 0; j < i; ++j) s = s.step();
        return s.frame();
    };
    ASSERT_TRUE(typeOnFreshFrame(
        " ", fresh.frame(), run,
        [fresh](int t, int n) {
            Swing turn = fresh;
            for (int j = 0; j < t; ++j) turn = turn.step();
            if (turn.position == 8) return cycleRun(4, -1, n);
            if (turn.position == 0) return cycleRun(0, +1, n);
            return cycleRun(turn.position, turn.direction, n);
        },
        2, last));
}

TEST_F(PlayerTest, PointerOverTheWindowSpeedsUpAndScrubsAfterAClick) {
    // The start pace, from the player's own steps 1 to 3.
    ASSERT_TRUE(watcher_->waitForFrame(3, kPlayerStart)) << watcher_->history();
    const auto& changes = watcher_->changes();
    ASSERT_GE(changes.size(), 3u) << watcher_->history();
    const std::size_t three = changes.size() - 1;
    ASSERT_EQ(changes[three - 1].frame, 2) << watcher_->history();
    ASSERT_EQ(changes[three - 2].frame, 1) << watcher_->history();
    const Clock::duration startStep = stepAtLeast(changes, three - 2, three);

    const auto move = [this](int x, int y) { movePointer(x, y); };
    expectQuickerPaceAtTheCorner(startStep, kKeyEffect, move);
    if (HasFatalFailure()) return;
    click();
    const auto clickedAt = Clock::now();
    expectScrubbing(move);
    if (HasFatalFailure()) return;
    const FrameSet& frames = FrameSet::embedded();

    // A second click gives back the forward run from before the first one, at the pace the
    // scrub moves left: ten thousand idle steps, a pause of 10 ms at least. Two presses closer
    // together would make a double-click.
    ASSERT_GT(Clock::now() - clickedAt, 700ms);
    click();
    // Between two looks whose reads lie less than 13 such pauses apart the run moves 13 frames
    // at most, so the shorter way round the ring from one to the other is the way it went.
    // Longer gaps say nothing about the direction, and neither do frames whose picture another
    // frame repeats; judging goes on until three changes were judged, however long the
    // screenshots take.
    constexpr auto kScrubPause = 10ms;
    constexpr int kJudgeable = kFrameCount / 2 - 1;
    int judged = 0;
    int gaps = 0;
    Look last = watcher_->look();
    const auto resumeFrom = Clock::now();
    while (judged < 3 && Clock::now() - resumeFrom < kDeadline) {
        const Look next = watcher_->look();
        if (last.frame && next.frame && *last.frame != *next.frame &&
            frames.twins(*last.frame) == 1 && frames.twins(*next.frame) == 1) {
            if (next.at - last.from < kJudgeable * kScrubPause) {
                const int ahead = ring(*next.frame - *last.frame);
                EXPECT_LT(ahead, kFrameCount / 2) << "not forward from " << *last.frame << " to "
                                                  << *next.frame << ": " << watcher_->history();
                ++judged;
            } else {
                ++gaps;
            }
        }
        last = next;
    }
    EXPECT_EQ(judged, 3) << "changes after the second click between looks whose reads lay less "
                            "than "
                         << kJudgeable << " pauses of the scrub pace apart (" << gaps
                         << " changes came between looks too far apart to judge): "
                         << watcher_->history();
}

// Every way to end the program ends it at once with exit status 0. A bare X server has no window
// manager, so no close button.
class PlayerEndTest : public PlayerTest, public ::testing::WithParamInterface<EndRequest> {};

TEST_P(PlayerEndTest, EndsTheProgramWithStatusZero) {
    // Past frame 0, which stays while the frames are decoded: the loop runs.
    ASSERT_TRUE(watcher_->waitFor([](int f) { return f != 0; }, kPlayerStart))
        << watcher_->history();
    ASSERT_FALSE(session_->process().waitForExit(0s).has_value()) << "ended by itself";

    session_->requestEnd(GetParam());
    expectEndWithStatusZero(session_->process());
}

INSTANTIATE_TEST_SUITE_P(EveryWay, PlayerEndTest,
                         ::testing::Values(EndRequest::EscapeKey, EndRequest::DoubleClick,
                                           EndRequest::CloseRequest),
                         ::testing::PrintToStringParamName());

}  // namespace
