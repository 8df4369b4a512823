#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "engine/main_form.hpp"

class WindowSystem;

// Runs the form's turns one at a time for a host that calls back and may not be blocked, such
// as a browser's frame callback: the same turns as Driver, in the same order, but the pause a
// turn asks for is a deadline before which a callback does nothing, never a wait. A callback
// makes the pass that ends the turn in hand (the window system's events, the drawing area
// presented, the events handled), then the form's part of the next turn, whose pass comes with
// the first callback at or after the end of its pause; a loading turn's with the next one.
// Before the first activation each callback makes a pass that only looks for it.
class CallbackDriver {
public:
    using Clock = std::chrono::steady_clock;

    CallbackDriver(MainForm& form, WindowSystem& window) : form_(form), window_(window) {}

    // One callback at `now`; false once the end is requested, after which callbacks do nothing.
    bool callback(Clock::time_point now);

    // When the pass of the turn in hand is due, its pause over: callbacks before then do
    // nothing. nullopt while no turn is in hand (before the activation).
    std::optional<Clock::time_point> passDue() const { return passDue_; }

    // Watchers for the tests: after each event a pass hands to the form, and after the handlers
    // of each pass.
    MainForm::EventWatcher afterEvent;
    std::function<void(const MainForm&)> afterPass;

private:
    MainForm& form_;
    WindowSystem& window_;
    std::optional<Clock::time_point> passDue_;
};

// `idleSteps` idle steps after `from`, or the clock's last moment when they reach beyond it.
CallbackDriver::Clock::time_point afterIdleSteps(CallbackDriver::Clock::time_point from,
                                                 std::uint64_t idleSteps);
