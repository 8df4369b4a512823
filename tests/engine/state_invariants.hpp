#pragma once

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/animation_state.hpp"

// The first promise `state` breaks among those the loop and the handlers rely on, in words;
// empty when it keeps them all. Every handler and every step must leave the state keeping them,
// whatever the input: the handlers' tests assert it, the events' fuzz target aborts on it.
inline std::string_view brokenPromise(const AnimationState& state) {
    const auto isCommand = [](std::int16_t code) { return code >= -2 && code <= 3; };
    const auto isFlag = [](std::int16_t value) { return value == 0 || value == 1; };
    if (!isCommand(state.command)) return "the command code is one of -2 to 3";
    if (!isFlag(state.runningBackward) || !isFlag(state.forwardCommanded)) {
        return "the direction flags are 0 or 1";
    }
    if (state.runningBackward == 1 && state.forwardCommanded == 1) {
        return "never backward and forward at once";
    }
    if (state.command == 0 && (state.runningBackward != 0 || state.forwardCommanded != 0)) {
        return "stopped means no direction";
    }
    if (state.position < -8 || state.position > 27) return "the position lies from -8 to 27";
    if (!isFlag(state.playMode) || !isFlag(state.pointerMode)) return "the modes are 0 or 1";
    if (!isCommand(state.savedCommand) || !isFlag(state.savedRunningBackward) ||
        !isFlag(state.savedForwardCommanded)) {
        return "the saved motion is a motion";
    }
    if (std::isnan(state.pauseLength) || std::isnan(state.lastScrubY)) {
        return "the pace and the last Y are numbers";
    }
    return {};
}

// Every field of `state` on one line, for the report of a broken promise.
inline std::string describeState(const AnimationState& state) {
    std::ostringstream out;
    out << "pauseLength " << state.pauseLength << ", position " << state.position << ", command "
        << state.command << ", runningBackward " << state.runningBackward << ", forwardCommanded "
        << state.forwardCommanded << ", playMode " << state.playMode << ", pointerMode "
        << state.pointerMode << ", savedCommand " << state.savedCommand
        << ", savedForwardCommanded " << state.savedForwardCommanded << ", savedRunningBackward "
        << state.savedRunningBackward << ", lastScrubY " << state.lastScrubY;
    return out.str();
}
