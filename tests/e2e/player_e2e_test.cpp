// The real player on a private X server, driven with xdotool and watched through screenshots
// that must equal the frames the program carries, pixel for pixel.

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// Frame indices as a screenshot shows them: equal frames show as the lowest of them.
std::vector<int> shown(std::vector<int> frames) {
    for (int& f : frames) {
        f = FrameSet::embedded().shownAs(f);
    }
    return frames;
}

class PlayerTest : public ::testing::Test {
protected:
    // One X server for all tests of a run; ctest runs each test alone, so each gets its own.
    static void TearDownTestSuite() { display_.reset(); }

    void SetUp() override {
        FrameSet::embedded();  // the expected frames; throws if the stream does not read
        if (!display_) {
            display_ = std::make_unique<VirtualDisplay>();
        }
        session_ = std::make_unique<PlayerSession>(*display_);
        window_ = session_->findWindow(10s);
        watcher_ = std::make_unique<ScreenWatcher>(*session_);
    }

    void TearDown() override {
        if (watcher_) {
            EXPECT_EQ(watcher_->faults(), "");
        }
        watcher_.reset();
        if (session_ && HasFailure()) {
            std::printf("player stderr: %s\n", session_->playerStderr().c_str());
        }
        session_.reset();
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

    // Types `keys` as soon as the next frame comes on screen, which must be frame `fresh`. The
    // pass that showed it has already taken its input, so the keys are handled in the next
    // pass, the one that shows the frame stepped to after `fresh`, and act on the step after
    // that. False if another frame came, or none, or the frame changed while typing (the
    // timing would then be unknown).
    bool typeOnFreshFrame(const std::string& keys, int fresh) {
        const auto seen = watcher_->waitForChange(kOneStep + 800ms);
        if (seen != FrameSet::embedded().shownAs(fresh)) {
            return false;
        }
        type(keys);
        return watcher_->look().frame == seen;
    }

    // The frames that come on screen next, one per change, as many as asked for.
    std::vector<int> nextFrames(std::size_t count, Clock::duration timeout) {
        std::vector<int> frames;
        while (frames.size() < count) {
            const auto f = watcher_->waitForChange(timeout);
            if (!f) {
                break;
            }
            frames.push_back(*f);
        }
        return frames;
    }

    static std::unique_ptr<VirtualDisplay> display_;
    std::unique_ptr<PlayerSession> session_;
    std::string window_;
    std::unique_ptr<ScreenWatcher> watcher_;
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
    const auto first = watcher_->waitFor([](int) { return true; }, 10s);
    ASSERT_TRUE(first.has_value()) << "no frame came on screen";
    EXPECT_EQ(*first, 0);
    ASSERT_TRUE(watcher_->waitForFrame(3, 4 * kOneStep)) << watcher_->history();

    const auto& changes = watcher_->changes();
    std::vector<int> order;
    for (const Change& seen : changes) {
        order.push_back(seen.frame);
    }
    EXPECT_EQ(order, shown({0, 1, 2, 3})) << watcher_->history();
    // Each change is known only to lie between two looks, so the time between two changes is
    // known as a range: it must reach above 0.8 s and start below 2 s, however slowly the
    // looks came.
    for (std::size_t i = 1; i < changes.size(); ++i) {
        const double atMost = seconds(changes[i].by - changes[i - 1].after);
        const double atLeast = seconds(changes[i].after - changes[i - 1].by);
        EXPECT_GT(atMost, 0.8) << "before frame " << changes[i].frame << ": "
                               << watcher_->history();
        EXPECT_LT(atLeast, 2.0) << "before frame " << changes[i].frame << ": "
                                << watcher_->history();
    }
    std::printf("launch to frame 0 on screen: at most %.3f s\n",
                seconds(changes.front().by - session_->process().startedAt()));
}

TEST_F(PlayerTest, StarStopsOneFrameOnThenStarAndSlashStepAndPlusRunsAgain) {
    ASSERT_TRUE(watcher_->waitForFrame(1, 10s)) << watcher_->history();

    // From the motion at start, "*" goes one frame further than the step already under way
    // and stops there.
    ASSERT_TRUE(typeOnFreshFrame("*", 2)) << watcher_->history();
    int at = 4;
    EXPECT_EQ(nextFrames(2, kKeyEffect), shown({3, at})) << watcher_->history();
    EXPECT_TRUE(watcher_->holds(at, kStopped)) << "not stopped: " << watcher_->history();

    struct Step {
        const char* key;
        int by;
    };
    const Step steps[] = {{"*", +1}, {"/", -1}, {"/", -1}, {".", +1}, {"/", -1}};
    for (const Step& step : steps) {
        type(step.key);
        at = ring(at + step.by);
        ASSERT_TRUE(watcher_->waitForFrame(at, kKeyEffect))
            << "after \"" << step.key << "\": " << watcher_->history();
        EXPECT_TRUE(watcher_->holds(at, kStopped))
            << "not stopped after \"" << step.key << "\": " << watcher_->history();
    }

    // "+" jumps two frames and runs forward again.
    type("+");
    EXPECT_EQ(nextFrames(3, kKeyEffect), shown({at + 2, at + 3, at + 4})) << watcher_->history();
}

TEST_F(PlayerTest, MinusRunsBackCommaForwardAndSpaceSwitchesToTheMarkerFramesAndBack) {
    ASSERT_TRUE(watcher_->waitForFrame(1, 10s)) << watcher_->history();

    // "-" jumps six frames back from the frame stepped to meanwhile (3) and runs backward.
    ASSERT_TRUE(typeOnFreshFrame("-", 2)) << watcher_->history();
    EXPECT_EQ(nextFrames(3, kKeyEffect), shown({3, 25, 24})) << watcher_->history();

    // "," is "+": from the backward run it turns forward with a jump of two.
    ASSERT_TRUE(typeOnFreshFrame(",", 23)) << watcher_->history();
    EXPECT_EQ(nextFrames(3, kKeyEffect), shown({22, 24, 25})) << watcher_->history();

    // Space: swing mode takes the cycle position on, (27 + 1) rem 9 = 1, and shows the marker
    // frames from 19 on.
    ASSERT_TRUE(typeOnFreshFrame(" ", 26)) << watcher_->history();
    EXPECT_EQ(nextFrames(3, kKeyEffect), shown({27, 19, 20})) << watcher_->history();

    // Space again: back to cycle mode, one frame on from swing position 4.
    ASSERT_TRUE(typeOnFreshFrame(" ", 21)) << watcher_->history();
    EXPECT_EQ(nextFrames(3, kKeyEffect), shown({22, 5, 6})) << watcher_->history();
}

TEST_F(PlayerTest, PointerOverTheWindowSpeedsUpAndScrubsAfterAClick) {
    ASSERT_TRUE(watcher_->waitForFrame(1, 10s)) << watcher_->history();

    // Near the top-left corner the pause is a single idle step. The move is handled at the end
    // of the current one-second pause, which shows the next frame. At the start pace twelve
    // changes take eleven seconds at least; here they come about as fast as the looks do, so
    // they must be seen in well under half of that.
    movePointer(1, 1);
    ASSERT_TRUE(watcher_->waitForChange(kOneStep + 800ms).has_value()) << watcher_->history();
    constexpr std::size_t kFastChanges = 12;
    const std::size_t before = watcher_->changes().size();
    const auto fastFrom = Clock::now();
    int looks = 0;
    for (; watcher_->changes().size() - before < kFastChanges && Clock::now() - fastFrom < 30s;
         ++looks) {
        watcher_->look();
    }
    const double took = seconds(Clock::now() - fastFrom);
    ASSERT_EQ(watcher_->changes().size() - before, kFastChanges)
        << "frame changes in " << looks << " screenshots over " << took << " s";
    EXPECT_LT(took, 5.0) << kFastChanges << " frame changes took " << took << " s, in " << looks
                         << " screenshots";

    // After a click the motion goes on until the pointer moves; then each vertical move steps
    // one frame, down forward and up back, and the animation stands between moves.
    click();
    const auto clickedAt = Clock::now();
    const FrameSet& frames = FrameSet::embedded();
    const auto steady = [this] {
        return watcher_->waitFor([this](int f) { return watcher_->holds(f, 400ms); }, 3s);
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
        ASSERT_TRUE(watcher_->waitForFrame(at, 2s))
            << move.what << " to " << x << "," << y << ": " << watcher_->history();
        EXPECT_TRUE(watcher_->holds(at, 300ms))
            << "not stopped after " << move.what << ": " << watcher_->history();
    }

    // A second click gives back the forward run from before the first one, at the pace the
    // scrub moves left: ten thousand idle steps, about 10 ms a frame. Two presses closer
    // together would make a double-click.
    ASSERT_GT(Clock::now() - clickedAt, 700ms);
    click();
    // Between two looks less than 100 ms apart the run moves ten frames at most, so the shorter
    // way round the ring from one to the other is the way it went. Longer gaps say nothing
    // about the direction, and neither do frames whose picture another frame repeats.
    constexpr auto kShortGap = 100ms;
    int judged = 0;
    Look last = watcher_->look();
    const auto resumeFrom = Clock::now();
    while (judged < 3 && Clock::now() - resumeFrom < 10s) {
        const Look next = watcher_->look();
        if (last.frame && next.frame && *last.frame != *next.frame &&
            next.at - last.from < kShortGap && frames.twins(*last.frame) == 1 &&
            frames.twins(*next.frame) == 1) {
            const int ahead = ring(*next.frame - *last.frame);
            EXPECT_LT(ahead, kFrameCount / 2) << "not forward from " << *last.frame << " to "
                                              << *next.frame << ": " << watcher_->history();
            ++judged;
        }
        last = next;
    }
    EXPECT_EQ(judged, 3) << "too few changes between looks close together after the second "
                            "click: "
                         << watcher_->history();
}

// Every way to end the program ends it at once with exit status 0.
enum class EndRequest { EscapeKey, DoubleClick, CloseRequest };

std::string nameOf(EndRequest request) {
    switch (request) {
        case EndRequest::EscapeKey:
            return "EscapeKey";
        case EndRequest::DoubleClick:
            return "DoubleClick";
        case EndRequest::CloseRequest:
            return "CloseRequest";
    }
    return "Unknown";
}

void PrintTo(EndRequest request, std::ostream* out) { *out << nameOf(request); }

class PlayerEndTest : public PlayerTest, public ::testing::WithParamInterface<EndRequest> {};

TEST_P(PlayerEndTest, EndsTheProgramWithStatusZero) {
    ASSERT_TRUE(watcher_->waitForFrame(1, 10s)) << watcher_->history();
    ASSERT_FALSE(session_->process().waitForExit(0s).has_value()) << "ended by itself";

    switch (GetParam()) {
        case EndRequest::EscapeKey:
            session_->xdotool({"key", "Escape"});
            break;
        case EndRequest::DoubleClick:
            movePointer(100, 100);
            session_->xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
            break;
        case EndRequest::CloseRequest:
            session_->sendCloseRequest();
            break;
    }
    // The request is handled in the pass at the end of the current pause, one step at most.
    const auto status = session_->process().waitForExit(kOneStep + 2s);
    ASSERT_TRUE(status.has_value()) << "still running; seen: " << watcher_->history();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << describeWaitStatus(*status) << "; stderr: " << session_->playerStderr();
}

INSTANTIATE_TEST_SUITE_P(EveryWay, PlayerEndTest,
                         ::testing::Values(EndRequest::EscapeKey, EndRequest::DoubleClick,
                                           EndRequest::CloseRequest),
                         [](const ::testing::TestParamInfo<EndRequest>& info) {
                             return nameOf(info.param);
                         });

}  // namespace
