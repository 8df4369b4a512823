#include "ui/sdl_surface.hpp"

#include <SDL.h>

void SdlSurfaceFree::operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
