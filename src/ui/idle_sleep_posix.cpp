#include "ui/idle_sleep.hpp"

#include <chrono>
#include <thread>

#ifdef __linux__
#include <sys/prctl.h>
#endif

void useExactTimers() {
#ifdef __linux__
    // Best effort: without it pauses only run a little long.
    (void)prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

void sleepUntil(std::chrono::steady_clock::time_point deadline) {
    std::this_thread::sleep_until(deadline);
}
