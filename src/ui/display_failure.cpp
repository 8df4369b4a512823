#include "ui/display_failure.hpp"

#include <algorithm>
#include <cassert>
#include <cctype>

#include "description/printable.hpp"

namespace {

// SDL matches driver names without regard to case.
bool sameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The names of a comma-separated driver list; SDL passes over empty ones.
std::vector<std::string> namesIn(const std::string& list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        std::string name = list.substr(start, comma - start);
        if (!name.empty()) names.push_back(std::move(name));
        if (comma == std::string::npos) return names;
        start = comma + 1;
    }
}

std::string joined(const std::vector<std::string>& parts, const char* between) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += between;
        text += part;
    }
    return text;
}

std::string whyNoX(const DisplayFacts& facts) {
    if (!facts.display) return "DISPLAY is not set";
    if (facts.display->empty()) return "DISPLAY is empty";
    return "no X server answers at DISPLAY=" + *facts.display;
}

// Why libwayland has no folder to find a socket's name in.
std::string whyNoRuntimeFolder(const DisplayFacts& facts) {
    if (!facts.runtimeDir) return "XDG_RUNTIME_DIR is not set";
    if (facts.runtimeDir->empty()) return "XDG_RUNTIME_DIR is empty";
    return "XDG_RUNTIME_DIR=" + *facts.runtimeDir + " is not an absolute path";
}

// libwayland takes wayland-0 for an unset WAYLAND_DISPLAY.
bool waylandCanLook(const DisplayFacts& facts) {
    return waylandSocket(facts.waylandDisplay.value_or("wayland-0"), facts.runtimeDir).has_value();
}

// Why Wayland was left out of a list that names it, where libwayland could not name a socket.
std::string whyWaylandCannotLook(const DisplayFacts& facts) {
    const std::string name =
        !facts.waylandDisplay ? "WAYLAND_DISPLAY is not set"
        : facts.waylandDisplay->empty()
            ? "WAYLAND_DISPLAY is empty"
            : "WAYLAND_DISPLAY=" + *facts.waylandDisplay + " needs a runtime folder";
    return name + " and " + whyNoRuntimeFolder(facts);
}

std::string whyNoWayland(const DisplayFacts& facts) {
    if (!facts.waylandDisplay) return "WAYLAND_DISPLAY is not set";
    if (facts.waylandDisplay->empty()) return "WAYLAND_DISPLAY is empty";
    const std::string named = "WAYLAND_DISPLAY=" + *facts.waylandDisplay;
    const auto socket = waylandSocket(facts.waylandDisplay, facts.runtimeDir);
    assert(socket);  // Wayland is tried only where libwayland can name its socket
    if (!facts.waylandSocketThere) return "no socket " + *socket + " is there for " + named;
    return "no compositor answers at " + *socket;
}

// What became of one driver SDL was asked for; `driver` is SDL's spelling of it.
std::string attempt(const std::string& driver, const DisplayFacts& facts) {
    if (sameName(driver, "x11")) return "tried X11, but " + whyNoX(facts);
    if (sameName(driver, "wayland")) return "tried Wayland, but " + whyNoWayland(facts);
    return "tried " + driver + ", which did not start";
}

}  // namespace

std::optional<std::string> runtimeFolder(const std::optional<std::string>& runtimeDir) {
    if (!runtimeDir || !runtimeDir->starts_with('/')) return std::nullopt;
    return runtimeDir;
}

std::optional<std::string> waylandSocket(const std::optional<std::string>& name,
                                         const std::optional<std::string>& runtimeDir) {
    if (!name) return std::nullopt;
    if (name->starts_with('/')) return *name;
    const auto folder = runtimeFolder(runtimeDir);
    if (!folder) return std::nullopt;
    return *folder + "/" + *name;
}

std::vector<std::string> sdlStarts(const DisplayFacts& facts) {
    std::vector<std::string> names = namesIn(facts.driversAsked);
    if (!waylandCanLook(facts)) {
        std::erase_if(names, [](const std::string& name) { return sameName(name, "wayland"); });
    }
    if (names.empty()) return {};
    // What only X's start may have (the Compose file left out) must be gone before any other
    // driver starts, so X11 gets a start of its own.
    if (names.size() > 1 && sameName(names.front(), "x11")) {
        return {names.front(),
                joined(std::vector<std::string>(names.begin() + 1, names.end()), ",")};
    }
    return {joined(names, ",")};
}

namespace {

// The line with every value as it came from the environment or from SDL.
std::string rawLine(const DisplayFacts& facts) {
    const std::string start = "cannot open a display: ";
    if (facts.driverConnected) {
        // A desktop answered and then failed: SDL's reason is the one that helps.
        return start +
               (facts.sdlError.empty() ? "SDL found no video driver that starts" : facts.sdlError);
    }
    const auto names = namesIn(facts.driversAsked);
    const bool waylandLooks = waylandCanLook(facts);
    std::vector<std::string> parts;
    std::size_t known = 0;
    bool waylandNamed = false;
    for (const std::string& name : names) {
        const auto driver =
            std::find_if(facts.drivers.begin(), facts.drivers.end(),
                         [&name](const std::string& d) { return sameName(d, name); });
        if (driver == facts.drivers.end()) {
            parts.push_back(name + " is no driver this SDL has");
            continue;
        }
        ++known;
        if (sameName(*driver, "wayland")) {
            waylandNamed = true;
            if (!waylandLooks) {
                parts.push_back("Wayland not tried, as " + whyWaylandCannotLook(facts));
                continue;
            }
        }
        parts.push_back(attempt(*driver, facts));
    }
    // Where a name matched nothing, the names that would have.
    const std::string has =
        known < names.size() || known == 0 ? "; it has " + joined(facts.drivers, ", ") : "";
    if (facts.videoDriver) {
        const std::string named = "SDL_VIDEODRIVER=" + *facts.videoDriver;
        if (known == 0) {
            return start + named + " names no video driver this SDL has" + has;
        }
        return start + named + ": " + joined(parts, "; ") + has;
    }
    // Beside X11 the player asks for Wayland only where its runtime folder is: without one,
    // libwayland has no socket to look for and prints a complaint of its own.
    if (facts.playerHasWayland && !waylandNamed) {
        parts.push_back("Wayland not tried, as " + whyNoRuntimeFolder(facts));
    }
    return start + joined(parts, "; ") + has;
}

}  // namespace

std::string displayFailure(const DisplayFacts& facts) {
    // The values are anybody's bytes: a line end in DISPLAY would start a line that seems the
    // program's own, an escape would reach the terminal. The wording itself is printable.
    return printable(rawLine(facts));
}
