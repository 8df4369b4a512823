/*
 * Wraps decoded frame pixels in SDL surfaces that borrow them, and words SDL's last error for the
 * exception thrown when that fails.
 */
#include "ui/sdl_surface.hpp"

#include <stdexcept>

#include <SDL.h>

#include "description/printable.hpp"
#include "frames/frame_decoding.hpp"

void SdlSurfaceFree::operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }

SdlSurface frameSurface(const std::uint8_t* pixels, std::size_t index, std::uint32_t format) {
    // SDL keeps old error text, so without this sdlReason() could blame an earlier call.
    SDL_ClearError();
    // Freeing the surface leaves the pixels alone; they must outlive it.
    SdlSurface surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pixels),
                                                          kFramePixelsWide, kFramePixelsHigh, 32,
                                                          kFramePitch, format));
    if (!surface) {
        throw std::runtime_error("cannot prepare frame " + std::to_string(index) + ": " +
                                 sdlReason());
    }
    return surface;
}

std::string sdlReason() {
    const char* said = SDL_GetError();
    return said != nullptr && *said != 0 ? printable(said) : "SDL gave no reason";
}
