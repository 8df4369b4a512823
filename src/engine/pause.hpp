#pragma once

#include <chrono>
#include <cstdint>

// One idle step of a pause: the pause at activation, 1000000 of them, is about a second.
inline constexpr std::chrono::microseconds kIdleStep{1};

// floor(pauseLength) + 1 for pauseLength >= 0, 0 for a negative one; saturates far beyond any
// pace in use.
std::uint64_t idleStepsFor(float pauseLength);
