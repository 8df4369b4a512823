#pragma once

#include <memory>

struct SDL_Surface;

// An owner of an SDL surface, freed by SDL_FreeSurface.
struct SdlSurfaceFree {
    void operator()(SDL_Surface* surface) const;
};
using SdlSurface = std::unique_ptr<SDL_Surface, SdlSurfaceFree>;
