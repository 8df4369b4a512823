// A build without Wayland: no window is ever on a Wayland compositor.
#include "ui/desktop.hpp"

namespace wayland {

std::string_view driver() { return ""; }
void askForOneSize(SDL_Window*) {}
int pixelsPerPoint(SDL_Window*, const SDL_Surface&) { return 1; }

}  // namespace wayland
