/*
 * Lays the window out for one density, converting places and sizes straight from units rather than
 * scaling pixels already converted.
 */
#include "ui/screen_density.hpp"

#include "description/window_description.hpp"
#include "sequence/frame_sequence.hpp"

namespace {

// A frame holder is 640 x 480 pixels at 96 pixels an inch, so 9600 x 7200 units.
constexpr int kHolderUnitsWide = kFramePixelsWide * kUnitsPerPixel;
constexpr int kHolderUnitsHigh = kFramePixelsHigh * kUnitsPerPixel;

}  // namespace

ScreenLayout layOut(const WindowDescription& description, int dpi) {
    ScreenLayout layout;
    layout.dpi = dpi;
    layout.clientWidth = unitsToPixels(description.clientWidth, dpi);
    layout.clientHeight = unitsToPixels(description.clientHeight, dpi);
    layout.frameLeft = unitsToPixels(description.drawingArea.left, dpi);
    layout.frameTop = unitsToPixels(description.drawingArea.top, dpi);
    // The holder's size, not the drawing area's: at 144 pixels an inch, 9600 x 7200 units give 960
    // x 720 pixels.
    layout.frameWidth = unitsToPixels(kHolderUnitsWide, dpi);
    layout.frameHeight = unitsToPixels(kHolderUnitsHigh, dpi);
    // Values go by the order of CoordinateScale's fields; extents swapped with edge values would
    // still compile. The area starts where the frame does but keeps its own size.
    layout.scale = CoordinateScale{layout.frameLeft,
                                   layout.frameTop,
                                   unitsToPixels(description.drawingArea.width, dpi),
                                   unitsToPixels(description.drawingArea.height, dpi),
                                   description.scaleWidth,
                                   description.scaleHeight,
                                   description.scaleLeft,
                                   description.scaleTop};
    return layout;
}
