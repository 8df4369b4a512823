#include "ui/idle_sleep.hpp"

#include <chrono>
#include <thread>

#include "engine/pause.hpp"

#ifdef __linux__
#include <sys/prctl.h>
#endif

void useExactTimers() {
#ifdef __linux__
    // Best effort: without it pauses only run a little long.
    (void)prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

void sleepIdleSteps(std::uint64_t idleSteps) {
    using Clock = std::chrono::steady_clock;
    // Sleeping wakes up to several tens of microseconds late; stop sleeping
    // this far before the deadline and spin the rest.
    constexpr auto kSpin = std::chrono::microseconds(100);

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
