/*
 * Plays the form's turns without blocking: a callback at or past the deadline makes the pass that
 * ends the turn in hand, then runs the next turn and sets its deadline.
 */
#include "engine/callback_driver.hpp"

#include <vector>

#include "engine/pause.hpp"
#include "engine/window_system.hpp"

CallbackDriver::Clock::time_point afterIdleSteps(CallbackDriver::Clock::time_point from,
                                                 std::uint64_t idleSteps) {
    using Clock = CallbackDriver::Clock;
    const auto room =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::time_point::max() - from)
            .count() /
        kIdleStep.count();
    // Compared as a count of steps before multiplying, so a huge pause cannot overflow the product
    // or the sum below.
    if (room < 0 || idleSteps >= static_cast<std::uint64_t>(room)) {
        return Clock::time_point::max();
    }
    return from + std::chrono::duration_cast<Clock::duration>(kIdleStep *
                                                              static_cast<std::int64_t>(idleSteps));
}

bool CallbackDriver::callback(Clock::time_point now) {
    if (form_.endRequested()) return false;
    if (passDue_ && now < *passDue_) return true;
    // The pass of the turn in hand, or before the activation the pass that looks for it.
    if (passDue_ || !form_.activated()) {
        passDue_.reset();
        const std::vector<Event> events = window_.pumpEvents();
        window_.present();
        form_.handlePass(events, afterEvent);
        if (afterPass) afterPass(form_);
        if (form_.endRequested()) return false;
    }
    // An activation handled in the pass above gets its first turn in this same callback.
    if (form_.activated()) {
        const auto idleSteps = form_.turn();
        // Counted from this callback, not the old deadline, so lateness is not made up.
        passDue_ = idleSteps ? afterIdleSteps(now, *idleSteps) : now;
    }
    return true;
}
