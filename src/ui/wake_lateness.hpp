#pragma once

#include <chrono>

// The most the Windows sleep reckons its waits may end late: beyond it the wake-up was a stall
// of the system, not its usual delay, and aiming that much earlier would only make the caller
// spin longer.
inline constexpr std::chrono::steady_clock::duration kMostWakeLateness =
    std::chrono::milliseconds(4);

// The estimate of how late a wait ends after its due time, given the estimate `late` (within
// 0 ... kMostWakeLateness) and a wait that ended `woke` after its due time (negative: before
// it). The wake-up counts as 0 ... kMostWakeLateness; the estimate rises at once to a later one
// and falls a sixteenth of the way towards an earlier one. The result is within the same bounds.
std::chrono::steady_clock::duration nextWakeLateness(std::chrono::steady_clock::duration late,
                                                     std::chrono::steady_clock::duration woke);
