#pragma once

#include <memory>
#include <optional>

#include <SDL_syswm.h>

#include "ui/desktop.hpp"

struct SDL_Window;

namespace x11 {

// The window's X display and window, or nullopt on another desktop.
std::optional<SDL_SysWMinfo> windowInfo(SDL_Window* window);

// The copy of the painted window the X server paints as it maps `window`, readied for the
// window's size, its memory shared with the server where it can be; it paints nothing when the
// window is on no X screen.
std::unique_ptr<MapPicture> mapPicture(SDL_Window* window);

}  // namespace x11
