#include "engine/pause.hpp"

#include <cmath>
#include <limits>

std::uint64_t idleStepsFor(float pauseLength) {
    if (!(pauseLength >= 0.0f)) {
        return 0;
    }
    const double whole = std::floor(static_cast<double>(pauseLength));
    // 2^64 - 1 idle steps are half a million years; anything beyond saturates.
    if (whole >= 18446744073709549568.0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(whole) + 1;
}
