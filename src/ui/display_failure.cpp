#include "ui/display_failure.hpp"

#include <algorithm>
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

std::string whyNoWayland(const DisplayFacts& facts) {
    if (!facts.waylandDisplay) return "WAYLAND_DISPLAY is not set";
    if (facts.waylandDisplay->empty()) return "WAYLAND_DISPLAY is empty";
    const std::string named = "WAYLAND_DISPLAY=" + *facts.waylandDisplay;
    const auto socket = waylandSocket(facts.waylandDisplay, facts.runtimeDir);
    if (!socket) return named + " needs XDG_RUNTIME_DIR, which is not set";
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

std::optional<std::string> waylandSocket(const std::optional<std::string>& name,
                                         const std::optional<std::string>& runtimeDir) {
    if (!name) return std::nullopt;
    if (name->starts_with('/')) return *name;
    if (!runtimeDir) return std::nullopt;
    return *runtimeDir + "/" + *name;
}

namespace {

// The line with every value as it came from the environment or from SDL.
std::string rawLine(const DisplayFacts& facts) {
    const std::string start = "cannot open a display: ";
    // SDL's words when no driver it was asked for could even connect; any other reason comes
    // from a driver that connected and then failed, and is SDL's to tell.
    if (facts.sdlError != facts.driversAsked + " not available") {
        return start +
               (facts.sdlError.empty() ? "SDL found no video driver that starts" : facts.sdlError);
    }
    const auto names = namesIn(facts.driversAsked);
    std::vector<std::string> parts;
    std::size_t known = 0;
    bool waylandTried = false;
    for (const std::string& name : names) {
        const auto driver =
            std::find_if(facts.drivers.begin(), facts.drivers.end(),
                         [&name](const std::string& d) { return sameName(d, name); });
        if (driver == facts.drivers.end()) {
            parts.push_back(name + " is no driver this SDL has");
        } else {
            parts.push_back(attempt(*driver, facts));
            waylandTried = waylandTried || sameName(*driver, "wayland");
            ++known;
        }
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
    // The player asks for Wayland only where its runtime folder is: without one, libwayland
    // has no socket to look for and prints a complaint of its own.
    if (!waylandTried && !facts.runtimeDir) {
        parts.push_back("Wayland not tried, as XDG_RUNTIME_DIR is not set");
    }
    return start + joined(parts, "; ") + has;
}

}  // namespace

std::string displayFailure(const DisplayFacts& facts) {
    // The values are anybody's bytes: a line end in DISPLAY would start a line that seems the
    // program's own, an escape would reach the terminal. The wording itself is printable.
    return printable(rawLine(facts));
}
