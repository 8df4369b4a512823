#pragma once

#include <cstdint>
#include <vector>

#include "frame_support/picture.hpp"

// A square picture with straight (not premultiplied) alpha, four bytes a pixel, rows top to
// bottom.
struct RgbaImage {
    int size = 0;
    std::vector<std::uint8_t> rgba;
};

// Channel values up to this count as the black the frames are drawn on.
inline constexpr int kBackgroundLevel = 24;

// Cuts the drawing out of a frame: the black reachable from the frame's edges becomes
// transparent, everything else stays opaque, and the result is the smallest square around the
// drawing with a small margin, centred on it. A frame with no drawing gives an empty image.
RgbaImage cutOut(const Picture& frame);

// Shrinks (or enlarges) a square picture to `size` pixels a side, each new pixel the
// coverage-weighted mean of the old ones under it, with colours weighted by their alpha.
RgbaImage resize(const RgbaImage& image, int size);
