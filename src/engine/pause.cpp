#include "engine/pause.hpp"

#include <cmath>
#include <limits>
#include <thread>

#ifdef __linux__
#include <sys/prctl.h>
#endif

std::uint64_t idleStepsFor(float k) {
    if (!(k >= 0.0f)) {
        return 0;
    }
    const double whole = std::floor(static_cast<double>(k));
    // 2^64 - 1 idle steps are half a million years; anything beyond saturates.
    if (whole >= 18446744073709549568.0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(whole) + 1;
}

void sleepIdleSteps(std::uint64_t idleSteps) {
    using Clock = std::chrono::steady_clock;
    // Sleeping wakes up to several tens of microseconds late; stop sleeping
    // this far before the deadline and spin the rest.
    constexpr auto kSpin = std::chrono::microseconds(100);

#ifdef __linux__
    // The default timer slack lets a sleep end 50 us late, which alone is 5 % of
    // a 1 ms pause; ask for wake-ups as exact as the kernel gives.
    static const bool slackSet = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)slackSet;
#endif
    const auto start = Clock::now();
    const auto maxSteps = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::duration::max() / 2).count() /
        kIdleStep.count());
    const auto steps = idleSteps < maxSteps ? idleSteps : maxSteps;
    const auto deadline = start + kIdleStep * static_cast<std::int64_t>(steps);

    while (deadline - Clock::now() > kSpin) {
        std::this_thread::sleep_until(deadline - kSpin);
    }
    while (Clock::now() < deadline) {
    }
}
