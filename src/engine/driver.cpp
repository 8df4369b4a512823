/*
 * Runs turns in a blocking loop, which waits for events before the activation and pauses between
 * steps after it.
 */
#include "engine/driver.hpp"

#include "engine/window_system.hpp"

void Driver::run() {
    while (turn()) {
    }
}

bool Driver::turn() {
    if (form_.endRequested()) return false;
    const bool waiting = !form_.activated();
    if (!waiting) {
        // A loading turn gives no value, so its pass follows without a pause.
        if (const auto idleSteps = form_.turn()) window_.pause(*idleSteps);
    }
    const std::vector<Event> events = waiting ? window_.waitEvents() : window_.pumpEvents();
    window_.present();
    form_.handlePass(events, afterEvent);
    if (afterPass) afterPass(form_);
    return !form_.endRequested();
}
