#include "ui/scaled_blit.hpp"

#include <SDL.h>

#include "ui/screen_density.hpp"

bool blitFrame(SDL_Surface& frame, SDL_Surface& screen, const ScreenLayout& layout,
               SdlSurface& scratch) {
    SDL_Rect at{layout.frameLeft, layout.frameTop, layout.frameWidth, layout.frameHeight};
    if (layout.unscaled()) {
        return SDL_BlitSurface(&frame, nullptr, &screen, &at) == 0;
    }
    if (layout.wholeFactor()) {
        // SDL scales by the nearest source pixel, which at a whole factor repeats each one.
        return SDL_BlitScaled(&frame, nullptr, &screen, &at) == 0;
    }
    // SDL filters only between surfaces of one 32-bit format and within their bounds: filter
    // into a picture of the frame's own format and size, then copy that as a frame is copied.
    if (!scratch || scratch->w != layout.frameWidth || scratch->h != layout.frameHeight) {
        scratch.reset(SDL_CreateRGBSurfaceWithFormat(0, layout.frameWidth, layout.frameHeight, 32,
                                                     frame.format->format));
        if (!scratch) {
            return false;
        }
    }
    return SDL_SoftStretchLinear(&frame, nullptr, scratch.get(), nullptr) == 0 &&
           SDL_BlitSurface(scratch.get(), nullptr, &screen, &at) == 0;
}
