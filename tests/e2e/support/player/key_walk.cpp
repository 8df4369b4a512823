/*
 * Follows the observed changes along the expected run, keeping the place reached so far, and stops
 * at the first change that no place within reach explains.
 */
#include "key_walk.hpp"

#include <algorithm>
#include <chrono>
#include <sstream>

#include "frame_set.hpp"

std::string judgeRun(const std::vector<Change>& seen, int first, int direction,
                     Clock::duration step) {
    const FrameSet& frames = FrameSet::embedded();
    const auto runFrame = [&](int i) { return frames.shownAs(first + direction * i); };
    int at = -1;  // the place in the run of the frame seen last; -1 for the frame stopped on
    for (const Change& change : seen) {
        const Clock::duration gap = change.by - change.after;
        // The division drops part steps, and `step` must be above zero. With `at` 2, a gap of 1700
        // ms and a step of 800 ms, places 3 to 5 fit; a negative gap leaves only place 3.
        const int most = at + 1 + static_cast<int>(std::max(gap, Clock::duration::zero()) / step);
        int place = at + 1;
        while (place <= most && runFrame(place) != change.frame) ++place;
        if (place > most) {
            std::ostringstream said;
            said << "frame " << change.frame << " came where the run from " << first
                 << (direction > 0 ? " forward" : " backward") << " shows";
            for (int i = at + 1; i <= most; ++i) {
                said << (i == at + 1 ? " " : " or ") << runFrame(i);
            }
            said << " (looks " << std::chrono::duration<double>(gap).count()
                 << " s apart, a step at least " << std::chrono::duration<double>(step).count()
                 << " s)";
            return said.str();
        }
        // The nearest match becomes the new place, so the next change must lie beyond it.
        at = place;
    }
    return {};
}
