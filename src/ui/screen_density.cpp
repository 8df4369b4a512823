#include "ui/screen_density.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include "description/window_description.hpp"
#include "sequence/frame_sequence.hpp"

namespace {

struct XrmDestroy {
    void operator()(_XrmHashBucketRec* database) const { XrmDestroyDatabase(database); }
};

// A frame holder is 640 x 480 pixels at 96 pixels an inch, so 9600 x 7200 units.
constexpr int kHolderUnitsWide = kFramePixelsWide * kUnitsPerPixel;
constexpr int kHolderUnitsHigh = kFramePixelsHigh * kUnitsPerPixel;

constexpr double kMostDpi = 30.0 * kStandardDpi;

}  // namespace

int xftDpi(const char* resources) {
    if (resources == nullptr) {
        return kStandardDpi;
    }
    XrmInitialize();
    const std::unique_ptr<_XrmHashBucketRec, XrmDestroy> database(XrmGetStringDatabase(resources));
    char* type = nullptr;
    XrmValue value{};
    if (!database || !XrmGetResource(database.get(), "Xft.dpi", "Xft.Dpi", &type, &value) ||
        value.addr == nullptr) {
        return kStandardDpi;
    }
    char* end = nullptr;
    const double dpi = std::strtod(value.addr, &end);
    // A resource file keeps the blanks after a value, as xrdb does.
    while (end != value.addr && std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (end == value.addr || *end != 0 || !(dpi >= 1.0 && dpi <= kMostDpi)) {
        return kStandardDpi;
    }
    return static_cast<int>(std::lround(dpi));
}

ScreenLayout layOut(const WindowDescription& description, int dpi) {
    ScreenLayout layout;
    layout.dpi = dpi;
    layout.clientWidth = unitsToPixels(description.clientWidth, dpi);
    layout.clientHeight = unitsToPixels(description.clientHeight, dpi);
    layout.frameLeft = unitsToPixels(description.drawingArea.left, dpi);
    layout.frameTop = unitsToPixels(description.drawingArea.top, dpi);
    layout.frameWidth = unitsToPixels(kHolderUnitsWide, dpi);
    layout.frameHeight = unitsToPixels(kHolderUnitsHigh, dpi);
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
