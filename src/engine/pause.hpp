#pragma once

#include <chrono>
#include <cstdint>

// One idle step of a pause: k = 1000000 gives about one frame a second.
inline constexpr std::chrono::microseconds kIdleStep{1};

// floor(k) + 1 for k >= 0, 0 for a negative k; saturates far beyond any pace in use.
std::uint64_t idleStepsFor(float k);
