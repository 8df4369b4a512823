#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct SDL_Surface;

// An owner of an SDL surface, freed by SDL_FreeSurface.
struct SdlSurfaceFree {
    void operator()(SDL_Surface* surface) const;
};
using SdlSurface = std::unique_ptr<SDL_Surface, SdlSurfaceFree>;

// A view of frame `index`'s decoded pixels, `pixels`, as a surface of SDL's pixel format
// `format`, not a copy; if the screen has another layout, SDL converts while it copies. Throws
// std::runtime_error naming the frame when SDL cannot make it.
SdlSurface frameSurface(const std::uint8_t* pixels, std::size_t index, std::uint32_t format);

// SDL's reason for the call that just failed, or "SDL gave no reason" when it gave none. SDL's
// words carry what drivers and servers said, line ends and all: shown printable, they stay one
// line.
std::string sdlReason();
