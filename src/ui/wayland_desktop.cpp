#include <SDL.h>
#include <SDL_syswm.h>
#include <xdg-shell-client-protocol.h>

#include "ui/desktop.hpp"

namespace wayland {

std::string_view driver() { return "wayland"; }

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

}  // namespace wayland
