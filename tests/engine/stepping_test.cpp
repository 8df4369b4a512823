// Frame sequences the loop hands to the screen, driven through the scripted
// window system from the first activation on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session.hpp"

namespace {

// Runs scripted key presses through the engine and compares the frames shown with literal
// sequences. The tests fill tables of cases for checkSequences, which runs a session for each up
// to the last step needed and compares the tail of its frames. The last test uses no script: it
// sets the position itself and calls the cycle step directly, to reach the negative positions one
// by one.
struct SequenceCase {
    std::string name;
    // Keys given with afterStep(10) first show in step 11, so such a case has its change from
    // firstStep 11 on. Empty means no input.
    Script script;
    int firstStep;              // the step whose frame is expected[0]
    std::vector<int> expected;  // frames of steps firstStep, firstStep + 1, ...
};

std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
}

// A failed ASSERT returns from this helper and skips the rest of the table; a wrong sequence is an
// EXPECT and lets the next case run.
void checkSequences(const std::vector<SequenceCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Steps count from 1: firstStep 11 with 7 expected frames makes step 17 the last.
        const int lastStep = c.firstStep + static_cast<int>(c.expected.size()) - 1;
        auto session = Session::run(c.script, lastStep);
        const auto frames = session->stepFrames();
        // Must hold before the range below is built, whose start would lie past the end if too few
        // frames came.
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(lastStep));
        const std::vector<int> got(frames.begin() + (c.firstStep - 1), frames.end());
        EXPECT_EQ(got, c.expected);
    }
}

const Event kSpace = key(' ');

// `first` is a copy, so one opening script can be extended for many cases without changing.
Script concat(Script first, const Script& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// In the expected numbers '-' at frame n shows n - 6 next, 5 back and one step of the backward
// run: 10 gives 4, and 0 gives -6, which is 22 on the ring of 28. '+' shows n + 2, so 27 gives 29,
// which is 1. '/' and '*' move one frame from the motion at start or from a stop, but after '-' or
// '+' they hold the frame shown.
TEST(CycleMode, Sequences) {
    // 30 steps: once round from frame 1 and two more, so the seam from 27 to 0 is crossed.
    std::vector<int> ring = range(1, 27);
    ring.insert(ring.end(), {0, 1, 2});
    checkSequences({
        {"no input runs the ring forward", {}, 1, ring},
        {"'-' at frame 10 goes 5 back, then runs backward",
         {{afterStep(10), {key('-')}}},
         11,
         {4, 3, 2, 1, 0, 27, 26}},
        {"'+' at frame 10 jumps two forward", {{afterStep(10), {key('+')}}}, 11, {12, 13, 14}},
        {"',' is a second '+'", {{afterStep(10), {key(',')}}}, 11, {12, 13, 14}},
        {"'/' at frame 10 from the motion at start steps back and stops",
         {{afterStep(10), {key('/')}}, {afterStep(12), {key('/')}}},
         11,
         {9, 9, 8, 8}},
        {"'/' while running backward stops on the frame shown",
         {{afterStep(16), {key('-')}}, {afterStep(17), {key('/')}}},
         17,
         {10, 10, 10}},
        {"'/' after '+' stops on the frame shown",
         {{afterStep(8), {key('+')}}, {afterStep(9), {key('/')}}},
         9,
         {10, 10, 10}},
        {"'*' at frame 10 from the motion at start steps forward and stops",
         {{afterStep(10), {key('*')}}},
         11,
         {11, 11, 11}},
        {"'.' is a second '*'", {{afterStep(10), {key('.')}}}, 11, {11, 11}},
        {"'*' while running backward stops on the frame shown",
         {{afterStep(16), {key('-')}}, {afterStep(17), {key('*')}}},
         17,
         {10, 10, 10}},
        {"'-' at frame 0 wraps to 22", {{afterStep(28), {key('-')}}}, 29, {22, 21}},
        {"'+' at frame 27 wraps to 1", {{afterStep(27), {key('+')}}}, 28, {1, 2}},
        {"running backward from frame 0 gives 27", {{afterStep(6), {key('-')}}}, 7, {0, 27, 26}},
        {"stepping over the seam of the ring while stopped",
         {{afterStep(26), {key('*')}}, {afterStep(27), {key('*')}}, {afterStep(29), {key('/')}}},
         27,
         {27, 0, 0, 27, 27}},
    });
}

// Positions 0 to 8 show as frames 18 to 26, and a period takes 16 steps, 8 up and 8 down. '/'
// running forward takes position 3 to 1, -1, -3, -5 and -7, shown as 18 - 7 = 11, before the swing
// restarts at 18. '*' takes position 1 to 3, 5 and 7; 9 would pass the top end, so 18 follows.
TEST(SwingMode, Sequences) {
    // A space typed while the frames load makes the first step a swing step.
    const Script swing = {{loadingPass(5), {kSpace}}};
    auto with = [&swing](const Script& more) { return concat(swing, more); };
    checkSequences({
        {"a full period from the start",
         swing,
         1,
         {19, 20, 21, 22, 23, 24, 25, 26, 25, 24, 23, 22, 21, 20, 19, 18, 19, 20}},
        {"'-' at frame 23 running forward",
         with({{afterStep(5), {key('-')}}}),
         6,
         {21, 20, 19, 18, 19, 20}},
        {"'+' at frame 23 running backward",
         with({{afterStep(11), {key('+')}}}),
         12,
         {25, 26, 25, 24}},
        {"'-' at frame 19 wraps to the top end",
         with({{afterStep(1), {key('-')}}}),
         2,
         {26, 25, 24}},
        {"'+' at frame 25 wraps to the bottom end",
         with({{afterStep(7), {key('+')}}}),
         8,
         {18, 19, 20}},
        {"'+' right after the top end replaces the reversal",
         with({{afterStep(8), {key('+')}}}),
         9,
         {20, 21, 22}},
        {"'/' keeps stepping two back, down to frame 11",
         with({{afterStep(3), {key('/')}}}),
         4,
         {19, 17, 15, 13, 11, 18, 19, 20}},
        {"'*' keeps stepping two forward",
         with({{afterStep(1), {key('*')}}}),
         2,
         {21, 23, 25, 18, 19, 20}},
        {"'/' while running backward waits for the bottom end",
         with({{afterStep(11), {key('/')}}}),
         12,
         {22, 21, 20, 19, 18, 19, 20}},
        {"'*' while running backward waits for the bottom end",
         with({{afterStep(11), {key('*')}}}),
         12,
         {22, 21, 20, 19, 18, 19, 20}},
    });
}

// From swing to cycle the position is kept, not the picture: position 4 is frame 22 in swing, and
// the next cycle step shows 5. Into swing at frame 20, a running motion goes on from the picture
// to 21 or 19, while a stopped one starts at the top end, 26.
TEST(ModeSwitch, Sequences) {
    const Script swing = {{loadingPass(1), {kSpace}}};
    auto with = [&swing](const Script& more) { return concat(swing, more); };
    checkSequences({
        {"swing, stopped on position 4, holds",
         {{afterStep(3), {key('*')}}, {afterStep(4), {kSpace}}},
         4,
         {4, 22, 22, 22}},
        {"swing, stopped on position 8, does not hold",
         {{afterStep(7), {key('*')}}, {afterStep(8), {kSpace}}},
         8,
         {8, 26, 25, 24}},
        {"into swing at frame 20 running forward",
         {{afterStep(20), {kSpace}}},
         21,
         {21, 22, 23, 24, 25, 26, 25}},
        {"into swing at frame 20 stopped",
         {{afterStep(19), {key('*')}}, {afterStep(20), {kSpace}}},
         21,
         {26, 25, 24}},
        {"into swing at frame 20 running backward",
         {{afterStep(26), {key('-')}}, {afterStep(27), {kSpace}}},
         27,
         {20, 19, 18, 19, 20}},
        {"into cycle right after the top end",
         with({{afterStep(8), {kSpace}}}),
         9,
         {3, 2, 1, 0, 27}},
        {"into cycle right after the bottom end", with({{afterStep(16), {kSpace}}}), 17, {1, 2, 3}},
        {"into cycle from frame 22 running forward",
         with({{afterStep(4), {kSpace}}}),
         5,
         {5, 6, 7}},
        // Cycle mode reaches index -2 at the seventh step; it is shown as frame 26
        // and the ring goes on from there.
        {"a negative cycle index is taken on the ring",
         {{afterStep(1), {key('/')}},
          {afterStep(2), {kSpace}},
          {afterStep(3), {key('/')}},
          {afterStep(5), {key('+')}},
          {afterStep(6), {kSpace}}},
         1,
         {1, 0, 18, 15, 13, 15, 26, 27, 0, 1}},
    });
}

TEST(ModeSwitch, NegativePositionsReachEveryRingSlot) {
    // Swing's '/' leaves positions down to -8; cycle mode then shows them on the ring, one
    // position back from frame 0 being frame 27, never a read outside the table.
    const struct {
        std::int16_t l;
        // 28 + l: -8 gives 20, -1 gives 27.
        int frame;
    } cases[] = {
        {-8, 20}, {-7, 21}, {-6, 22}, {-5, 23}, {-4, 24}, {-3, 25}, {-2, 26}, {-1, 27},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.l);
        Session s(1000);
        s.loadAll();
        s.form->position = c.l;
        s.form->command = 0;  // stopped: the step keeps l as it is
        s.form->showpic(s.form->stepcycle());
        // The ring applies to the picture chosen and is not stored back, so the position stays
        // negative.
        EXPECT_EQ(s.form->position, c.l);
        EXPECT_EQ(s.indexOf(s.window.handed.back()), c.frame);
    }
}

}  // namespace
