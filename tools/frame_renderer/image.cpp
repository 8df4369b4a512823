/*
 * Stores a colour as three bytes, clamping each channel before scaling so that 1.2 becomes 255
 * instead of wrapping.
 */
#include "image.hpp"

#include <algorithm>
#include <cmath>

namespace {

std::uint8_t toByte(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

void setPixel(Picture& image, int x, int y, double r, double g, double b) {
    std::uint8_t* p = image.pixel(x, y);
    p[0] = toByte(r);
    p[1] = toByte(g);
    p[2] = toByte(b);
}
