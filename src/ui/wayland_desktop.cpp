#include <cstdlib>
#include <optional>
#include <string>

#include <SDL.h>
#include <SDL_syswm.h>
#include <xdg-shell-client-protocol.h>

#include "ui/desktop.hpp"

#include "ui/display_failure.hpp"

namespace wayland {

// SDL 2.26 asks a Wayland compositor for no size limits on a window that cannot be resized, as
// it asks X11 window managers; SDL makes the toplevel when the window is shown, and the
// compositor places it at the first frame's commit.
void askForOneSize(SDL_Window* window) {
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND ||
        info.info.wl.xdg_toplevel == nullptr) {
        return;
    }
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    xdg_toplevel_set_min_size(info.info.wl.xdg_toplevel, width, height);
    xdg_toplevel_set_max_size(info.info.wl.xdg_toplevel, width, height);
}

// A compositor that scales the window by 2 gives it a surface of twice its size in points; on X
// a pixel is a point.
int pixelsPerPoint(SDL_Window* window, const SDL_Surface& surface) {
    int points = 0;
    SDL_GetWindowSize(window, &points, nullptr);
    return points > 0 && surface.w > points ? (surface.w + points / 2) / points : 1;
}

// libwayland's, through SDL's driver of that name.
class WaylandDesktop final : public Desktop {
public:
    std::string_view driver() const override { return "wayland"; }
    // Beside another desktop only where its runtime folder is: without one, libwayland has no
    // socket to look for and asking only prints a complaint.
    bool worthAsking(bool afterAnother) const override {
        const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
        return !afterAnother ||
               runtimeFolder(runtimeDir != nullptr ? std::optional<std::string>(runtimeDir)
                                                   : std::nullopt);
    }
    // The window's size as its least and its most, so that a tiling compositor floats it.
    void shown(SDL_Window* window) const override { askForOneSize(window); }
    int pixelsPerPoint(SDL_Window* window, const SDL_Surface& surface) const override {
        return wayland::pixelsPerPoint(window, surface);
    }
};

}  // namespace wayland

const Desktop& waylandDesktop() {
    static const wayland::WaylandDesktop desktop;
    return desktop;
}
