/*
 * Looks SDL's current driver up afresh at each call.
 */
#include "ui/desktop.hpp"

#include <SDL.h>

const Desktop& runningDesktop() {
    static const Desktop other;
    const char* running = SDL_GetCurrentVideoDriver();
    if (running == nullptr) return other;
    for (const Desktop* desktop : desktops()) {
        // A string_view may lack the ending null SDL needs.
        if (SDL_strcasecmp(running, std::string(desktop->driver()).c_str()) == 0) return *desktop;
    }
    return other;
}
