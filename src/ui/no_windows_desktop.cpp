// A build for another system: no window is ever on a Windows desktop.
#include "ui/desktop.hpp"

namespace windows {

std::string_view driver() { return ""; }
void prepare() {}
void followTheDensity() {}
std::optional<int> desktopDpi(SDL_Window*) { return std::nullopt; }
std::optional<int> densityChange(const SDL_Event&) { return std::nullopt; }
bool plainCopyFits(SDL_Window*) { return false; }

}  // namespace windows
