#pragma once

#include "ui/sdl_surface.hpp"

struct ScreenLayout;

// Draws `frame` into `screen` at the frame's place and size in `layout`, clipped to the screen:
// a plain blit at its own size, each pixel repeated at whole factors so that the picture stays
// exactly sharp, and filtered smoothly at any other size. `scratch` holds the filtered picture
// between calls and is made anew when the size it needs changes. Returns false and leaves SDL's
// reason when SDL could not draw.
bool blitFrame(SDL_Surface& frame, SDL_Surface& screen, const ScreenLayout& layout,
               SdlSurface& scratch);
