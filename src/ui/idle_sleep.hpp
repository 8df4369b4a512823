#pragma once

#include <cstdint>

// Asks the kernel for wake-ups as exact as it gives. The default timer slack lets a sleep end
// 50 us late, which alone is 5 % of a 1 ms pause. Once, at start-up.
void useExactTimers();

// Sleeps for `idleSteps` idle steps (kIdleStep each) against a steady-clock deadline, with a
// short final spin for precision. Handles no event.
void sleepIdleSteps(std::uint64_t idleSteps);
