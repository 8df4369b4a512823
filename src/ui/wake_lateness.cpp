#include "ui/wake_lateness.hpp"

#include <algorithm>

std::chrono::steady_clock::duration nextWakeLateness(std::chrono::steady_clock::duration late,
                                                     std::chrono::steady_clock::duration woke) {
    using Duration = std::chrono::steady_clock::duration;
    // A wait that ended early says nothing of how late the next one may end, and a negative
    // estimate would aim after the deadline.
    const Duration measured = std::clamp<Duration>(woke, Duration::zero(), kMostWakeLateness);
    return measured > late ? measured : late + (measured - late) / 16;
}
