// The activation sequence, the loading passes, the pause and the end of the program.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/pause.hpp"
#include "session.hpp"

namespace {

TEST(Activation, LoadsShowsFrameZeroAndStartsTheRing) {
    auto session = Session::run({}, 3);
    const auto& w = session->window;
    // Frame 0 is handed over before the first pass and is on screen for all 27
    // loading passes; each step's frame comes on screen in the pass after its pause.
    const std::vector<int> loading(27, 0);
    const auto onScreen = session->indices(w.onScreen);
    ASSERT_EQ(onScreen.size(), 30u);
    EXPECT_EQ(std::vector<int>(onScreen.begin(), onScreen.begin() + 27), loading);
    EXPECT_EQ(std::vector<int>(onScreen.begin() + 27, onScreen.end()), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(session->indices(w.handed), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(w.pauses, (std::vector<std::uint64_t>{1000001, 1000001, 1000001}));

    const MainForm& f = *session->form;
    EXPECT_EQ(f.command, 1);
    EXPECT_EQ(f.pauseLength, 1000000.0f);
    EXPECT_EQ((std::vector<int>{f.playMode, f.pointerMode, f.runningBackward, f.forwardCommanded,
                                f.savedCommand, f.savedForwardCommanded, f.savedRunningBackward}),
              (std::vector<int>{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(f.lastScrubY, 0.0f);
    for (int i = 0; i < kFrameCount; ++i) {
        EXPECT_EQ(session->indexOf(f.frameTable[static_cast<std::size_t>(i)]), i);
    }
}

TEST(Activation, FillsTheTableInIndexOrderAroundThePasses) {
    // While the pass after frame i runs, entries 0..i are filled and the rest are empty.
    Session session(afterStep(1));
    std::vector<int> filledAtPass;
    session.driver.afterPass = [&filledAtPass](const MainForm& f) {
        int filled = 0;
        for (const Frame* p : f.frameTable) filled += p != nullptr;
        filledAtPass.push_back(filled);
    };
    session.activate();
    ASSERT_EQ(filledAtPass.size(), 28u);
    for (int pass = 1; pass <= 27; ++pass) {
        EXPECT_EQ(filledAtPass[static_cast<std::size_t>(pass - 1)], pass + 1) << "pass " << pass;
    }
    // Each holder's picture is taken once, in index order: a holder whose picture is not
    // ready yet holds up the filling at its own entry and no earlier.
    std::vector<int> inOrder(kFrameCount);
    for (int i = 0; i < kFrameCount; ++i) inOrder[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(session.window.taken, inOrder);
}

TEST(Activation, LaterActivationStartsNothing) {
    auto session = Session::run({{loadingPass(3), {Activate{}}}, {afterStep(2), {Activate{}}}}, 4);
    EXPECT_EQ(session->stepFrames(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(session->window.passes, afterStep(4));
}

struct LoadingCase {
    const char* name;
    std::vector<Event> events;  // delivered in a loading pass
    std::vector<int> frames;    // of the first loop steps
};

TEST(Activation, InputWhileLoading) {
    const std::vector<LoadingCase> cases = {
        {"space starts the loop in swing mode", {key(' ')}, {19, 20, 21}},
        {"'-' leaves no trace", {key('-')}, {1, 2, 3}},
        {"'/' leaves no trace", {key('/')}, {1, 2, 3}},
        {"'+' leaves no trace", {key('+')}, {1, 2, 3}},
        {"motion in speed mode leaves no trace", {MouseMove{1, 1}}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int pass : {1, 14, 27}) {
            auto session = Session::run({{loadingPass(pass), c.events}}, 3);
            EXPECT_EQ(session->stepFrames(), c.frames) << "pass " << pass;
            EXPECT_EQ(session->window.pauses.front(), 1000001u);
        }
    }
}

TEST(Activation, ClickWhileLoadingThenClickAfterwardsStops) {
    auto session =
        Session::run({{loadingPass(10), {Click{}, MouseMove{3, 4}}}, {afterStep(1), {Click{}}}}, 4);
    // The second click gives back what loading time held: n = 0, stopped.
    EXPECT_EQ(session->stepFrames(), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(session->form->lastScrubY, 4.0f);  // motion in scrub mode during loading persists
    EXPECT_EQ(session->form->pointerMode, 0);
}

TEST(Ending, EndRequestsStopAtOnce) {
    struct Case {
        const char* name;
        int pass;
        std::vector<Event> events;
        int handed;  // pictures handed to the screen before the end
    };
    const std::vector<Case> cases = {
        {"ESC while loading", loadingPass(4), {kEsc}, 1},
        {"double-click while loading", loadingPass(27), {Click{}, DblClick{}}, 1},
        {"ESC in a pause", afterStep(3), {kEsc}, 4},
        {"double-click in a pause", afterStep(5), {DblClick{}}, 6},
        {"double-click in scrub mode", afterStep(2), {Click{}, MouseMove{1, 2}, DblClick{}}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = Session::run({{c.pass, c.events}}, 40);
        EXPECT_TRUE(session->ended());
        EXPECT_EQ(session->window.passes, c.pass);
        EXPECT_EQ(static_cast<int>(session->window.handed.size()), c.handed);
    }
}

TEST(Ending, EscDropsTheEventsBehindIt) {
    auto session =
        Session::run({{afterStep(2), {key(' '), kEsc, Click{}, key('-'), DblClick{}}}}, 10);
    const MainForm& f = *session->form;
    EXPECT_TRUE(session->ended());
    EXPECT_EQ(f.playMode, 1);     // handled before the ESC
    EXPECT_EQ(f.pointerMode, 0);  // the click behind it never ran
    EXPECT_EQ(f.command, 1);
    EXPECT_EQ(session->stepFrames(), (std::vector<int>{1, 2}));
}

TEST(Pause, IdleStepCounts) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float k;
        std::uint64_t steps;
    } cases[] = {
        {0.0f, 1},
        {0.5f, 1},
        {2.5f, 3},
        {-0.5f, 0},
        {-1000.0f, 0},
        {10000.0f, 10001},
        {9999.0f, 10000},
        {1000000.0f, 1000001},
        {-0.0f, 1},
        {std::nanf(""), 0},
        {inf, std::numeric_limits<std::uint64_t>::max()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(idleStepsFor(c.k), c.steps) << "k = " << c.k;
    }
}

TEST(Pause, EachPauseEndsInOnePassWhateverK) {
    // Negative k (pointer left of the drawing area) gives no idle step, still one pass.
    auto session = Session::run({{afterStep(1), {MouseMove{-1.0f, 10.0f}}},
                                 {afterStep(2), {MouseMove{0.0f, 10.0f}}},
                                 {afterStep(3), {MouseMove{7.0f, 10.0f}}}},
                                4);
    EXPECT_EQ(session->window.pauses, (std::vector<std::uint64_t>{1000001, 0, 1, 4901}));
    EXPECT_EQ(session->window.passes, afterStep(4));
    EXPECT_EQ(session->stepFrames(), (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace

TEST(Running, WaitsForTheActivationAndReturnsWhenAHandlerEndsTheProgram) {
    // The run's first pass is the wait for the window's first events; the loading's and the
    // loop's passes follow it, one number later than in the other tests.
    Session waited(1 + afterStep(2) + 5);
    waited.window.at(1, {key(' '), Activate{}});
    waited.window.at(1 + afterStep(2), {kEsc, key(' ')});
    waited.driver.run();
    EXPECT_TRUE(waited.ended());
    EXPECT_EQ(waited.window.passes, 1 + afterStep(2));
    EXPECT_EQ(waited.form->playMode,
              1);  // typed before the window was shown; the ESC's follower lost
    EXPECT_EQ(waited.stepFrames(), (std::vector<int>{19, 20}));

    Session closed(50);
    closed.window.at(1, {Event::closeRequest(), Activate{}});
    closed.driver.run();
    EXPECT_TRUE(closed.ended());
    EXPECT_TRUE(closed.window.handed.empty());  // never activated: nothing loaded or shown
    EXPECT_TRUE(closed.window.taken.empty());
}

TEST(Running, EventsAfterTheActivationInItsPassWaitForTheLoadingsFirstPass) {
    // As on a desktop whose pass brings the activation and a key together: the key is handled
    // once the loading has begun, in its first pass, never before the activation's handler.
    Session spaced(1 + afterStep(2));
    spaced.window.at(1, {Activate{}, key(' ')});
    std::vector<int> playModeAfterPass;
    spaced.driver.afterPass = [&playModeAfterPass](const MainForm& f) {
        playModeAfterPass.push_back(f.playMode);
    };
    spaced.driver.run();
    ASSERT_GE(playModeAfterPass.size(), 2u);
    EXPECT_EQ(playModeAfterPass[0], 0);  // the wait's pass: only the activation handled
    EXPECT_EQ(playModeAfterPass[1], 1);  // the loading's first pass: the space
    EXPECT_EQ(spaced.stepFrames(), (std::vector<int>{19, 20}));

    Session escaped(50);
    escaped.window.at(1, {Activate{}, kEsc, key(' ')});
    escaped.driver.run();
    EXPECT_TRUE(escaped.ended());
    EXPECT_EQ(escaped.window.passes, 2);  // the wait's, then the loading's first
    EXPECT_EQ(escaped.window.taken, (std::vector<int>{0, 1}));
    EXPECT_EQ(escaped.indices(escaped.window.handed), (std::vector<int>{0}));
    EXPECT_EQ(escaped.form->playMode, 0);  // the space after the ESC is never handled
}
