#pragma once

#include <chrono>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "player_session.hpp"

// A key typed on an animation stopped in cycle mode: the frame it shows first, counted from the
// one stopped on, and whether the animation then stays there (0) or runs on from there, one
// frame at a time forward (+1) or backward (-1).
struct KeyStep {
    const char* key;
    int by;
    int runs;
};

// The walk every desktop's fixture types on a stopped animation (WatchedPlayerTest::
// expectKeyWalk), in this order: "*" and "." step one frame forward and stop, "/" one back and
// stops; "+" jumps two frames and runs forward again. A key that sets the animation running
// ends the walk.
inline constexpr KeyStep kKeyWalk[] = {
    {"*", +1, 0}, {"/", -1, 0}, {"/", -1, 0}, {".", +1, 0}, {"/", -1, 0}, {"+", +2, +1},
};
static_assert(
    [] {
        for (std::size_t i = 0; i + 1 < std::size(kKeyWalk); ++i) {
            if (kKeyWalk[i].runs != 0) return false;
        }
        return true;
    }(),
    "only the walk's last key may set the animation running");

// A step at the start pace lasts longer than this on any machine: its pause alone, a million idle
// steps of a microsecond against a steady clock, ends no sooner than a second after it began.
inline constexpr Clock::duration kStartStepAtLeast = std::chrono::milliseconds(800);

// Whether `seen`, the changes that came after a key set a stopped animation running, show the
// run from frame `first` on, one frame at a time in `direction` (+1 or -1), as looks can show
// it: each change a frame further along the run than the one before, the first no further than
// `first`'s own place. A look misses frames of the run only when it ended so long after the
// start of the last look that still showed the frame before (Change::after to Change::by) that
// a player taking at least `step` a step can have made more than one step in between; with
// looks closer together than that, `seen` must be the run itself. Empty when it shows the run;
// else what is wrong.
std::string judgeRun(const std::vector<Change>& seen, int first, int direction,
                     Clock::duration step);
