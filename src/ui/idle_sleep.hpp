#pragma once

#include <chrono>
#include <cstdint>

// Asks the system for wake-ups as exact as it gives: on Linux the timer slack of 1 ns (the
// default lets a sleep end 50 us late, which alone is 5 % of a 1 ms pause), on Windows a timer
// of 1 ms and high-resolution waits. Once, at start-up.
void useExactTimers();

// Sleeps for `idleSteps` idle steps (kIdleStep each) against a steady-clock deadline, with a
// short final spin for precision. Handles no event.
void sleepIdleSteps(std::uint64_t idleSteps);

// The system's own sleep until about `deadline`: it may end before it, or after it by the
// system's wake-up delay (on Windows it aims before the deadline by the delay it has seen).
// Each system's in a file of its own.
void sleepUntil(std::chrono::steady_clock::time_point deadline);
