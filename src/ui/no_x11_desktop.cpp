// A build without X11: no window is ever on an X screen.
#include "ui/desktop.hpp"
#include "ui/screen_density.hpp"

namespace x11 {

std::string_view driver() { return ""; }
void prepare() {}
void watchTheConnection() {}
std::optional<int> desktopDpi(SDL_Window*) { return std::nullopt; }
int xftDpi(const char*) { return kStandardDpi; }
std::optional<std::string> unfitScreen(SDL_Window*) { return std::nullopt; }
bool plainCopyFits(SDL_Window*) { return false; }
struct MapPicture::Copy {};
MapPicture::MapPicture(SDL_Window*) {}
void MapPicture::paintOnMap(const SDL_Surface&) {}
MapPicture::~MapPicture() = default;

}  // namespace x11
