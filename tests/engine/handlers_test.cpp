// Keyboard and pointer handlers: what they write, alone and within one pass.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "session.hpp"
#include "state_invariants.hpp"

namespace {

TEST(Keyboard, CommandCodesAndIgnoredCharacters) {
    const struct {
        std::int16_t code;
        std::int16_t n;
        std::int16_t cont;
    } cases[] = {
        {'-', -1, 0}, {'+', 3, 0}, {',', 3, 0}, {'/', -2, 0},     {'*', 2, 0}, {'.', 2, 0},
        {' ', 1, 1},  {'a', 1, 0}, {'7', 1, 0}, {13, 1, 0},       {8, 1, 0},   {'=', 1, 0},
        {'_', 1, 0},  {0, 1, 0},   {-1, 1, 0},  {27 + 256, 1, 0},
    };
    for (const auto& c : cases) {
        Session s(1000);
        s.form->command = 1;
        s.form->Picture1_KeyPress(c.code);
        EXPECT_EQ(s.form->command, c.n) << "code " << c.code;
        EXPECT_EQ(s.form->playMode, c.cont) << "code " << c.code;
        EXPECT_FALSE(s.ended()) << "code " << c.code;
        EXPECT_EQ(s.form->pauseLength, 0.0f);
        // One by one: in a sum, l = -1 and m = 1 would pass as nothing written.
        const MainForm& f = *s.form;
        EXPECT_EQ(
            (std::vector<int>{f.position, f.runningBackward, f.forwardCommanded, f.pointerMode}),
            (std::vector<int>{0, 0, 0, 0}))
            << "code " << c.code;
    }
}

TEST(Keyboard, SpaceTogglesAndEscEnds) {
    Session s(1000);
    std::vector<int> modes;
    for (int i = 0; i < 3; ++i) {
        s.form->Picture1_KeyPress(' ');
        modes.push_back(s.form->playMode);
    }
    EXPECT_EQ(modes, (std::vector<int>{1, 0, 1}));
    s.form->Picture1_KeyPress(27);
    EXPECT_TRUE(s.ended());
}

TEST(Keyboard, SamePassLastWriterWins) {
    const struct {
        const char* name;
        std::vector<Event> events;
        std::vector<int> frames;  // steps 11.. after the pass following frame 10
    } cases[] = {
        {"'-' then '*' leaves 2", {key('-'), key('*')}, {11, 11}},
        {"'-' then '+' leaves 3", {key('-'), key('+')}, {12, 13}},
        {"'+' then '-' leaves -1", {key('+'), key('-')}, {4, 3}},
        // Swing mode from l = 10, n = 1: (10 + 1) rem 9 = 2, shown as 2 + 18 = 20; then 3, 21.
        {"three spaces flip once", {key(' '), key(' '), key(' ')}, {20, 21}},
        {"two spaces leave the mode", {key(' '), key(' ')}, {11, 12}},
        {"scrub motion after a key replaces it", {Click{}, key('-'), MouseMove{1, 2}}, {11, 11}},
        {"a key after scrub motion replaces it", {Click{}, MouseMove{1, 2}, key('+')}, {12, 13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = Session::run({{afterStep(10), c.events}}, 12);
        const auto frames = session->stepFrames();
        EXPECT_EQ(std::vector<int>(frames.begin() + 10, frames.end()), c.frames);
    }
}

TEST(Pointer, ClickTogglesAndSavesTheMotion) {
    Session s(1000);
    auto& f = *s.form;
    f.command = 1;
    f.runningBackward = 1;  // running backward
    f.Picture1_Click();
    EXPECT_EQ(f.pointerMode, 1);
    EXPECT_EQ(f.savedCommand, 1);
    EXPECT_EQ(f.savedRunningBackward, 1);
    EXPECT_EQ(f.savedForwardCommanded, 0);
    f.command = 2;  // scrubbing changes the motion
    f.runningBackward = 0;
    f.Picture1_Click();
    EXPECT_EQ(f.pointerMode, 0);
    EXPECT_EQ(f.command, 1);
    EXPECT_EQ(f.runningBackward, 1);
    EXPECT_EQ(f.forwardCommanded, 0);
    f.Picture1_Click();
    EXPECT_EQ(f.pointerMode, 1);
}

TEST(Pointer, SpeedModeSetsThePace) {
    const float inf = std::numeric_limits<float>::infinity();
    const float largest = 3.40282347e+38f;  // (2^24 - 1) * 2^104
    const struct {
        float X, Y, k;
    } cases[] = {
        {7, 10, 4900},
        {0, 18.7f, 0},
        {14.8f, 0, 0},
        {-1, 10, -700},
        {-1, -10, 700},
        // Formed in double and rounded once: 0.70000005; float steps would give 0.69999999.
        {0.1f, 0.1f, 0.700000048f},
        // The bottom-right pixel of the client area: 14.8596554 * 70 * 18.7689209 = 19522.9787...,
        // whose nearest float is 19522.9785.
        {14.8596554f, 18.7689209f, 19522.9785f},
        // 3834792 * 70 = 2^28 - 16, times 2^100: the largest float itself.
        {3834792, 0x1p100f, largest},
        // 3834792.5 * 70 = 268435475, times 2^100 - 2^77: 268435442.99999774 * 2^100, beyond the
        // largest float by less than half its last place (8 * 2^100), so it rounds back to it.
        {3834792.5f, 0x1.fffffcp99f, largest},
        {-3834792.5f, 0x1.fffffcp99f, -largest},
    };
    for (const auto& c : cases) {
        Session s(1000);
        s.form->Picture1_MouseMove(c.X, c.Y);
        EXPECT_EQ(s.form->pauseLength, c.k) << c.X << " " << c.Y;
        EXPECT_EQ(s.form->command, 0);  // speed mode never touches the motion
        EXPECT_EQ(s.form->lastScrubY, 0.0f);
    }

    const struct {
        float X, Y;
        const char* what;
    } errors[] = {
        {1e30f, 1e30f, "overflow"},
        {-1e30f, 1e30f, "overflow"},
        {inf, 1, "overflow"},
        // 3834793.5 * 70 = 268435545, times 2^100 - 3 * 2^77: 268435448.99997 * 2^100, past the
        // largest float by more than half its last place (268435448 = 2^28 - 8), below 2^128.
        {3834793.5f, 0x1.fffff4p99f, "overflow"},
        {inf, 0, "invalid"},
        {std::nanf(""), 1, "invalid"},
    };
    for (const auto& e : errors) {
        Session s(1000);
        try {
            s.form->Picture1_MouseMove(e.X, e.Y);
            ADD_FAILURE() << "no error for " << e.X << " * 70 * " << e.Y;
        } catch (const ArithmeticError& error) {
            EXPECT_NE(std::string(error.what()).find(e.what), std::string::npos) << error.what();
        }
    }
}

TEST(Pointer, ScrubModeMotion) {
    Session s(1000);
    auto& f = *s.form;
    f.command = 1;
    f.Picture1_Click();
    const struct {
        float X, Y;
        std::int16_t n;
    } moves[] = {
        {5, 0, 2},      // first motion: yyy still 0, Y >= 0 steps forward
        {9, 0, 2},      // horizontal counts as downward
        {9, 3, 2},      // down
        {2, 2.5f, -2},  // up
        {2, -1, -2},    // above the drawing area while a button is held
        {2, -1, 2},
    };
    for (const auto& mv : moves) {
        f.Picture1_MouseMove(mv.X, mv.Y);
        EXPECT_EQ(f.command, mv.n) << "Y " << mv.Y;
        EXPECT_EQ(f.pauseLength, 10000.0f);
        EXPECT_EQ(f.lastScrubY, mv.Y);
    }
    // Leaving scrub mode keeps k and yyy; re-entering compares with the old yyy.
    f.Picture1_Click();
    EXPECT_EQ(f.command, 1);
    EXPECT_EQ(f.pauseLength, 10000.0f);
    f.Picture1_MouseMove(3, 4);
    EXPECT_EQ(f.pauseLength, 840.0f);
    EXPECT_EQ(f.lastScrubY, -1.0f);
    f.Picture1_Click();
    f.Picture1_MouseMove(3, -2);
    EXPECT_EQ(f.command, -2);
}

TEST(Pointer, ScrubbingSessions) {
    const struct {
        const char* name;
        Script script;
        std::vector<int> frames;  // of steps 11..
    } cases[] = {
        {"down steps forward, up steps back, a click resumes the run",
         {{afterStep(10), {Click{}, MouseMove{1, 5}}},
          {afterStep(11), {MouseMove{1, 3}}},
          {afterStep(12), {MouseMove{1, 2}}},
          {afterStep(14), {Click{}}}},
         {11, 10, 9, 9, 10, 11}},
        {"a pending '-' comes back on leaving scrub mode",
         {{afterStep(10), {key('-'), Click{}, MouseMove{1, 1}}}, {afterStep(11), {Click{}}}},
         {11, 5, 4}},
        {"two clicks in one pass change nothing",
         {{afterStep(10), {Click{}, Click{}}}},
         {11, 12, 13}},
        {"click, scrub, click while running backward resumes backward",
         {{afterStep(9), {key('-')}},
          {afterStep(10), {Click{}, MouseMove{1, 5}}},
          {afterStep(11), {Click{}}}},
         {3, 2, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int steps = 10 + static_cast<int>(c.frames.size());
        auto session = Session::run(c.script, steps);
        const auto frames = session->stepFrames();
        EXPECT_EQ(std::vector<int>(frames.begin() + 10, frames.end()), c.frames);
    }
    // Scrub motion sets the pause to 10000, which stays after leaving scrub mode.
    auto session =
        Session::run({{afterStep(1), {Click{}, MouseMove{1, 5}}}, {afterStep(2), {Click{}}}}, 4);
    EXPECT_EQ(session->window.pauses, (std::vector<std::uint64_t>{1000001, 10001, 10001, 10001}));
}

// The pace the events of one pass leave, from `k` as it was before them. Only motion writes it,
// and only the last motion of the pass counts: 3 * 70 * 1 = 210 or 3 * 70 * 9 = 1890 in speed
// mode, 10000 in scrub mode. Every click after that motion flipped the pointer mode, so the mode
// the motion saw is `nmAfter` flipped once per later click.
float paceAfter(const std::vector<Event>& events, float k, std::int16_t nmAfter) {
    int clicksAfter = 0;
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if (it->kind == Event::Kind::Click) {
            ++clicksAfter;
        } else if (it->kind == Event::Kind::Motion) {
            if ((nmAfter + clicksAfter) % 2 == 1) {
                return 10000.0f;
            }
            return it->y == 1 ? 210.0f : 1890.0f;
        }
    }
    return k;
}

TEST(Invariants, EachBrokenPromiseIsNamedAndTheBoundsAreKept) {
    // A state of its own for each promise, at its bound and one past it, every other field as
    // before the activation: the checker must name the promise broken, and only past the bound.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        AnimationState state;
        std::string_view broken;  // empty: none
    } cases[] = {
        {{}, ""},
        {{.pauseLength = 1000000, .command = 1, .forwardCommanded = 1}, ""},
        {{.command = -2}, ""},
        {{.command = -3}, "the command code is one of -2 to 3"},
        {{.command = 4}, "the command code is one of -2 to 3"},
        {{.command = 1, .runningBackward = 2}, "the direction flags are 0 or 1"},
        {{.command = 1, .forwardCommanded = -1}, "the direction flags are 0 or 1"},
        {{.command = 1, .runningBackward = 1, .forwardCommanded = 1},
         "never backward and forward at once"},
        {{.command = 0, .runningBackward = 1}, "stopped means no direction"},
        {{.command = 0, .forwardCommanded = 1}, "stopped means no direction"},
        {{.position = -8}, ""},
        {{.position = 27}, ""},
        {{.position = -9}, "the position lies from -8 to 27"},
        {{.position = 28}, "the position lies from -8 to 27"},
        {{.playMode = 2}, "the modes are 0 or 1"},
        {{.pointerMode = -1}, "the modes are 0 or 1"},
        {{.savedCommand = 3, .savedRunningBackward = 1}, ""},
        {{.savedCommand = 4}, "the saved motion is a motion"},
        {{.savedRunningBackward = 2}, "the saved motion is a motion"},
        {{.savedForwardCommanded = -1}, "the saved motion is a motion"},
        {{.pauseLength = nan}, "the pace and the last Y are numbers"},
        {{.lastScrubY = nan}, "the pace and the last Y are numbers"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(brokenPromise(c.state), c.broken) << describeState(c.state);
    }
}

TEST(Invariants, HoldUnderRandomInput) {
    // Every mixture of keys, clicks and motion keeps the state inside its ranges, checked after
    // the handlers of every pass from the first loading pass on, whatever the motion does.
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    const Event pool[] = {key('-'), key('+'), key(','), key('/'),        key('*'),       key('.'),
                          key(' '), key('x'), Click{},  MouseMove{3, 1}, MouseMove{3, 9}};
    for (int run = 0; run < 40; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const int steps = 300;
        const int lastPass = afterStep(steps);
        Session session(lastPass);
        std::vector<std::vector<Event>> script(static_cast<std::size_t>(lastPass) + 1);
        for (int pass = 1; pass <= lastPass; ++pass) {
            auto& events = script[static_cast<std::size_t>(pass)];
            for (std::uint32_t e = next(4); e > 0; --e) {
                events.push_back(pool[next(std::size(pool))]);
            }
            session.window.at(pass, events);
        }
        float k = 0;  // the pace the passes so far have left
        session.driver.afterPass = [&](const MainForm& f) {
            if (::testing::Test::HasFailure()) return;  // one report, not one per pass
            const int pass = session.window.passes;
            if (pass == afterStep(1)) {
                k = 1000000.0f;  // written by the activation after the last loading pass
            }
            if (pass >= afterStep(1)) {
                // Whole paces, so the pause before this pass is k + 1 idle steps.
                ASSERT_EQ(session.window.pauses.back(), static_cast<std::uint64_t>(k) + 1)
                    << "pass " << pass;
            }
            k = paceAfter(script[static_cast<std::size_t>(pass)], k, f.pointerMode);
            ASSERT_EQ(f.pauseLength, k) << "pass " << pass;
            if (pass <= afterStep(0)) {
                // Nothing steps while the frames load, and only the steps move l, m and mm.
                ASSERT_EQ(f.position, 0) << "pass " << pass;
                ASSERT_EQ(f.runningBackward, 0) << "pass " << pass;
                ASSERT_EQ(f.forwardCommanded, 0) << "pass " << pass;
            }
            ASSERT_EQ(brokenPromise(f), "") << "pass " << pass << ": " << describeState(f);
        };
        session.activate();
        if (::testing::Test::HasFailure()) return;
        ASSERT_EQ(session.window.passes, lastPass);
        for (int frame : session.stepFrames()) {
            ASSERT_TRUE(frame >= 0 && frame < kFrameCount);
        }
    }
}

}  // namespace
