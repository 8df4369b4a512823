#pragma once

#include "ppm.hpp"

// The renderer draws into the tools' RGB picture.
using Image = Picture;

// Sets one pixel from display values in 0..1 (clamped, rounded to nearest).
void setPixel(Image& image, int x, int y, double r, double g, double b);
