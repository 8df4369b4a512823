#pragma once

#include <cstdint>

#include "description/stream_layout.hpp"
#include "ui/coordinate_scale.hpp"

struct WindowDescription;

// The window description measures in 1/1440 inch; a desktop at 100 % draws 96 pixels an inch.
inline constexpr int kStandardDpi = 96;
inline constexpr int kUnitsPerInch = kUnitsPerPixel * kStandardDpi;
static_assert(kUnitsPerInch == 1440);

// A length of `units` (1/1440 inch) in pixels at `dpi` pixels an inch: the nearest whole pixel,
// halves up. The one rounding of the program's sizes: 9645 units are 643 pixels at 96, 964.5 so
// 965 at 144 and 1286 at 192.
constexpr int unitsToPixels(std::int64_t units, int dpi) {
    const std::int64_t half = units * dpi + kUnitsPerInch / 2;  // floor(half / 1440), below 0 too
    return static_cast<int>(half >= 0 ? half / kUnitsPerInch
                                      : -((-half + kUnitsPerInch - 1) / kUnitsPerInch));
}

// Where the window's parts lie at one density, in pixels.
struct ScreenLayout {
    int dpi = kStandardDpi;
    int clientWidth = 0, clientHeight = 0;
    // The frame's place and size: the frame holders' 640 x 480 pixels at 96, from the inner
    // area's top-left corner.
    int frameLeft = 0, frameTop = 0, frameWidth = 0, frameHeight = 0;
    // The drawing area's coordinate scale over its inner area at this density.
    CoordinateScale scale;
    // Frames are shown at their own size (96), repeated pixel for pixel (192, 288, ...), or
    // filtered smoothly (any other density).
    bool unscaled() const { return dpi == kStandardDpi; }
    bool wholeFactor() const { return dpi % kStandardDpi == 0; }
};

// The window `description` describes, laid out at `dpi` pixels an inch.
ScreenLayout layOut(const WindowDescription& description, int dpi);
