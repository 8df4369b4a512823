#include "ui/idle_sleep.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include <windows.h>
// Needs the types of windows.h.
#include <timeapi.h>

#include "ui/wake_lateness.hpp"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

struct HandleClose {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Timer = std::unique_ptr<void, HandleClose>;

// A waitable timer of this thread's own: one of high resolution (Windows 10 1803 and later),
// whose waits end within about half a millisecond, else a plain one, which keeps to the
// process's timer period.
HANDLE threadTimer() {
    thread_local const Timer timer{[] {
        HANDLE made = CreateWaitableTimerExW(
            nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        return made != nullptr ? made
                               : CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }()};
    return timer.get();
}

}  // namespace

void useExactTimers() {
    // The system's timer ticks every 15.6 ms unless a process asks for more; Sleep and plain
    // timers keep to the tick. Given back by the system when the process ends.
    (void)timeBeginPeriod(1);
}

void sleepUntil(std::chrono::steady_clock::time_point deadline) {
    using Clock = std::chrono::steady_clock;
    // How late a wait of this thread ends after its due time (nextWakeLateness), so that the
    // waits end before the deadline and the caller's spin takes the rest. Waits end some tenths
    // of a millisecond late, more on a busy system.
    thread_local Clock::duration late = std::chrono::microseconds(500);

    const Clock::time_point due = deadline - late;
    const auto left = due - Clock::now();
    if (left <= Clock::duration::zero()) return;
    // A negative due time is relative, in units of 100 ns.
    using Ticks = std::chrono::duration<LONGLONG, std::ratio<1, 10000000>>;
    LARGE_INTEGER relative;
    relative.QuadPart = -std::max<LONGLONG>(1, std::chrono::duration_cast<Ticks>(left).count());
    HANDLE timer = threadTimer();
    if (timer == nullptr || !SetWaitableTimer(timer, &relative, 0, nullptr, nullptr, FALSE)) {
        std::this_thread::sleep_until(due);
        return;
    }
    WaitForSingleObject(timer, INFINITE);
    late = nextWakeLateness(late, Clock::now() - due);
}
