#pragma once

#include "ppm.hpp"

// Sets one pixel from display values in 0..1 (clamped, rounded to nearest).
void setPixel(Picture& image, int x, int y, double r, double g, double b);
