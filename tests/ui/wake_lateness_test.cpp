// The Windows sleep's estimate of how late its waits end, which it aims before the deadline by.
#include "ui/wake_lateness.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using Duration = std::chrono::steady_clock::duration;

TEST(WakeLateness, RisesAtOnceToLateWakeUpsFallsBySixteenthsAndKeepsWithinZeroAndTheCap) {
    // One thread's wake-ups in turn, from the estimate a thread starts with. The estimates are
    // worked out in nanoseconds, each fall a sixteenth of the gap cut towards zero.
    struct Wake {
        const char* what;
        Duration woke;
        Duration expected;
    };
    const Wake wakes[] = {
        {"early by a lot: counts as on time", -20ms, 468'750ns},  // 500'000 - 31'250
        {"early by a little", -30us, 439'454ns},                  // 468'750 - 29'296
        {"on time", 0ns, 411'989ns},                              // 439'454 - 27'465
        {"late: taken at once", 1'200us, 1'200us},
        {"less late: falls slowly", 1ms, 1'187'500ns},  // 1'200'000 - 12'500
        {"very late: counts as the cap", 25ms, 4ms},
        {"beyond the cap again", 4'500us, 4ms},
        {"early by a lot after the cap", -50ms, 3'750us},  // 4'000'000 - 250'000
    };
    Duration late = 500us;
    for (const Wake& wake : wakes) {
        late = nextWakeLateness(late, wake.woke);
        EXPECT_EQ(late.count(), Duration(wake.expected).count()) << wake.what;
    }
}

TEST(WakeLateness, SettlesOnSteadyWakeUpsFromAboveWithoutUndershooting) {
    // After a stall the estimate comes back down to the usual lateness, never below it, so that
    // no wait aims after its deadline on the way.
    Duration late = kMostWakeLateness;
    for (int i = 0; i < 300; ++i) {
        const Duration before = late;
        late = nextWakeLateness(late, 300us);
        ASSERT_LE(late, before) << "wake-up " << i;
        ASSERT_GE(late, 300us) << "wake-up " << i;
    }
    // Each fall cuts the gap towards zero, so some nanoseconds of it may stay.
    EXPECT_LT(late, 301us);
}

}  // namespace
