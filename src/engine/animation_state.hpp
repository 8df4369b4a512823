#pragma once

#include <cstdint>

// The command codes the state's `command` carries: what the next step does (cycle mode; swing
// mode carries out only kTurnBackward and kTurnForward, and steps by two while a step command
// stays).
inline constexpr std::int16_t kStopped = 0;        // no movement
inline constexpr std::int16_t kRunning = 1;        // one position on, in the running direction
inline constexpr std::int16_t kTurnBackward = -1;  // jump back, then run backward
inline constexpr std::int16_t kTurnForward = 3;    // jump forward, then run forward
inline constexpr std::int16_t kStepBack = -2;      // one back and stop
inline constexpr std::int16_t kStepForward = 2;    // one forward and stop

// The play modes: all 28 frames in a ring, or back and forth over the nine marker frames.
inline constexpr std::int16_t kCycleMode = 0;
inline constexpr std::int16_t kSwingMode = 1;  // any other value plays as cycle mode
// The pointer modes: its position sets the pace, or its vertical motion steps.
inline constexpr std::int16_t kSpeedMode = 0;
inline constexpr std::int16_t kScrubMode = 1;

// The pause at the activation, about one frame a second, and the one scrubbing sets.
inline constexpr std::int32_t kStartPause = 1000000;
inline constexpr std::int16_t kScrubPause = 10000;

// The numbers through which the loop and the handlers talk to each other. Everything starts
// at 0; the activation sets command = kRunning and pauseLength = kStartPause.
struct AnimationState {
    float pauseLength = 0;                   // floor(pauseLength) + 1 idle steps, none if negative
    std::int16_t position = 0;               // the frame in cycle mode, 0..8 (+18) in swing mode
    std::int16_t command = 0;                // a command code, above
    std::int16_t runningBackward = 0;        // 1 while running backward
    std::int16_t forwardCommanded = 0;       // 1 while running forward after a forward command
    std::int16_t playMode = 0;               // kSwingMode or cycle mode
    std::int16_t pointerMode = 0;            // kSpeedMode or kScrubMode
    std::int16_t savedCommand = 0;           // command, saved on entering scrub mode
    std::int16_t savedForwardCommanded = 0;  // forwardCommanded, saved with it
    std::int16_t savedRunningBackward = 0;   // runningBackward, saved with it
    float lastScrubY = 0;                    // Y of the last motion seen in scrub mode
};
