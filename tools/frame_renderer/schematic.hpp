#pragma once

#include "image.hpp"

// The face view of the lifter for frames 15 to 27: a white disc with a brown rim, two black
// bands (the slots of the end face) and, in frames 18 to 26, a pair of yellow markers.

// Draws rows [rowBegin, rowEnd) of schematic `frame` into `image` (640 x 480), anti-aliased.
void drawSchematicRows(int frame, int rowBegin, int rowEnd, Picture& image);
