// The sleep between two steps.
#include <gtest/gtest.h>

#include <chrono>

#include "ui/idle_sleep.hpp"

namespace {

TEST(Pause, SleepLastsAtLeastTheIdleSteps) {
    // Only the lower bound holds on a loaded machine, where any sleep may end late; how close
    // the pause keeps to its length is measured by the pause benchmark.
    using Clock = std::chrono::steady_clock;
    for (std::uint64_t steps : {0u, 999u, 20000u}) {
        const auto start = Clock::now();
        sleepIdleSteps(steps);
        const auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        EXPECT_GE(took.count(), static_cast<long long>(steps));
    }
}

}  // namespace
