#include "ui/sdl_start.hpp"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <SDL.h>

#include "ui/desktop.hpp"
#include "ui/display_failure.hpp"
#include "ui/scoped_environment.hpp"

namespace {

// Keeps out of SDL's start what it would make ready for what the player never uses; each
// costs the start milliseconds. The environment is the user's again once SDL has started.
void leaveOutOfSdlStart(ScopedEnvironment& environment, const std::string& drivers) {
    for (const Desktop* desktop : desktops()) {
        if (SDL_strcasecmp(drivers.c_str(), std::string(desktop->driver()).c_str()) == 0) {
            desktop->prepareLoneStart(environment);
        }
    }
    // SDL connects to the session and system buses to ask the desktop to hold off the screen
    // saver and to find an input method over D-Bus; the player types no text that needs one.
    environment.set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    environment.set("DBUS_SYSTEM_BUS_ADDRESS", "disabled:");
}

// The environment's value of `name`, nullopt when it is not set.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// What the player knows before SDL starts: the environment, and the drivers SDL is asked for.
// SDL_VIDEODRIVER in the environment wins. Else only a desktop will do, each one of the build's
// that is worth asking, in order: without one SDL would settle for its offscreen driver and run
// on with no window anyone can see.
DisplayFacts factsBeforeTheStart() {
    DisplayFacts facts;
    facts.display = variable("DISPLAY");
    facts.waylandDisplay = variable("WAYLAND_DISPLAY");
    facts.runtimeDir = variable("XDG_RUNTIME_DIR");
    facts.videoDriver = variable("SDL_VIDEODRIVER");
    facts.playerHasWayland = false;
    for (const Desktop* desktop : desktops()) {
        facts.playerHasWayland = facts.playerHasWayland || desktop->driver() == "wayland";
    }
    if (facts.videoDriver) {
        facts.driversAsked = *facts.videoDriver;
        return facts;
    }
    for (const Desktop* desktop : desktops()) {
        const bool afterAnother = !facts.driversAsked.empty();
        if (!desktop->worthAsking(afterAnother)) continue;
        if (afterAnother) facts.driversAsked += ',';
        facts.driversAsked += desktop->driver();
    }
    return facts;
}

// Starts SDL's video on the driver lists sdlStarts gives, in turn, until one connects; false,
// with the line that says why none did in `error`.
bool startSdl(DisplayFacts& facts, std::string& error) {
    for (const std::string& drivers : sdlStarts(facts)) {
        ScopedEnvironment forTheStart;
        leaveOutOfSdlStart(forTheStart, drivers);
        // Over SDL_VIDEODRIVER, which this list is taken from.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
        SDL_ClearError();
        if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
        facts.sdlError = SDL_GetError();  // first, before any other call of SDL's
        // SDL's words when no driver of the list could even connect: the next list may.
        if (facts.sdlError != drivers + " not available") {
            facts.driverConnected = true;
            break;
        }
    }
    if (const auto socket = waylandSocket(facts.waylandDisplay, facts.runtimeDir)) {
        std::error_code ignored;
        facts.waylandSocketThere = std::filesystem::exists(*socket, ignored);
    }
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        facts.drivers.emplace_back(SDL_GetVideoDriver(i));
    }
    error = displayFailure(facts);
    return false;
}

}  // namespace

bool startSdlOnADesktop(std::string& error) {
    DisplayFacts facts = factsBeforeTheStart();
    return startSdl(facts, error);
}
