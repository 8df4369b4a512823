// Judging a run from the changes looks saw, on changes made by hand: what the key walk of every
// desktop's fixture accepts as the run a key started.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame_set.hpp"
#include "key_walk.hpp"

namespace {

using namespace std::chrono_literals;

// Changes one a second, each between looks `gap` apart: the frames of `frames` in order, with
// `gaps` (as many) in place of a gap where given.
std::vector<Change> changesOf(const std::vector<int>& frames, std::vector<Clock::duration> gaps) {
    std::vector<Change> changes;
    Clock::time_point at{};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        at += 1s;
        const Clock::duration gap = i < gaps.size() ? gaps[i] : 100ms;
        changes.push_back({FrameSet::embedded().shownAs(frames[i]), at - gap, at});
    }
    return changes;
}

TEST(JudgeRun, MissesAFrameOnlyBetweenLooksFarEnoughApart) {
    constexpr Clock::duration kStep = 800ms;
    const struct {
        const char* name;
        int first;
        int direction;
        std::vector<int> frames;
        std::vector<Clock::duration> gaps;  // 100 ms for the rest
        bool run;
    } cases[] = {
        {"the run itself", 5, +1, {5, 6, 7}, {}, true},
        {"the run backward", 5, -1, {5, 4, 3}, {}, true},
        {"the first frame missed by close looks", 5, +1, {6, 7, 8}, {}, false},
        {"a frame missed by close looks", 5, +1, {5, 7, 8}, {}, false},
        {"a frame shown twice", 5, +1, {5, 6, 5}, {}, false},
        {"the other way", 5, +1, {5, 4, 3}, {}, false},
        {"the first frame missed by looks over a step apart", 5, +1, {6, 7, 8}, {900ms}, true},
        {"a frame missed by looks over a step apart", 5, +1, {5, 7, 8}, {100ms, 900ms}, true},
        {"two missed by looks over two steps apart", 5, +1, {5, 8, 9}, {100ms, 1700ms}, true},
        {"two missed by looks under two steps apart", 5, +1, {5, 8, 9}, {100ms, 1500ms}, false},
        {"a step exactly apart misses nothing", 5, +1, {5, 7, 8}, {100ms, 799ms}, false},
        // Frame 27 repeats frame 17's picture: a look shows it as 17.
        {"over the repeated frame forward", 26, +1, {26, 27, 0}, {}, true},
        {"over the repeated frame backward", 1, -1, {1, 0, 27, 26}, {}, true},
        {"the repeated frame in place of the next", 25, +1, {25, 17, 0}, {}, false},
    };
    for (const auto& c : cases) {
        const std::string said = judgeRun(changesOf(c.frames, c.gaps), c.first, c.direction, kStep);
        EXPECT_EQ(said.empty(), c.run) << c.name << ": " << said;
    }
}

}  // namespace
