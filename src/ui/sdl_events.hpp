#pragma once

#include <vector>

#include "engine/event.hpp"
#include "ui/coordinate_scale.hpp"

union SDL_Event;

// Where the pointer's window positions lie in the drawing area's scale.
struct PointerMapping {
    CoordinateScale scale;   // over the window surface's pixels
    int pixelsPerPoint = 1;  // SDL reports the pointer in points; a Wayland compositor at
                             // scale 2 gives the window two pixels a point
};

// Appends to `out` the form's events that `event` carries, in order: one per 16-bit unit of
// typed text, none for what the form does not handle. Reads nothing outside `event`.
void translateEvent(const SDL_Event& event, const PointerMapping& pointer, std::vector<Event>& out);
