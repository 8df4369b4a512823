#include "ui/idle_sleep.hpp"

#include <chrono>

#include "engine/pause.hpp"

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
        sleepUntil(deadline - kSpin);
    }
    while (Clock::now() < deadline) {
    }
}
