#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "frame_support/picture.hpp"
#include "x_connection.hpp"

struct _XImage;

// An image Xlib made, destroyed with its owner.
struct XImageDestroy {
    void operator()(_XImage* image) const;
};
using XImageOwner = std::unique_ptr<_XImage, XImageDestroy>;

// Reads what windows on one display show, over one X connection kept open for the whole
// session: a screenshot is one GetImage request, with no process started for it.
class WindowCapture {
public:
    // Connects to `display` (":N"); throws std::runtime_error when it cannot.
    explicit WindowCapture(const std::string& display);

    // The inside of window `window` as the screen shows it now, at the window's own size.
    // nullopt and `error` when the window is gone, not on screen, or has a pixel layout this
    // does not read.
    std::optional<Picture> capture(unsigned long window, std::string& error);

private:
    XConnection connection_;
};

// Converts an image in a TrueColor layout (one channel per mask, any width of pixel) to RGB.
// Channels narrower than 8 bits are widened so that full intensity stays full. Images of 24 or
// 32 bits a pixel whose channels are each one whole byte, in either byte order, are read
// straight from their rows (bytes_per_line apart); any other layout pixel by pixel.
Picture toRgb(const _XImage& image);

// Whether toRgb reads `image` straight from its rows rather than pixel by pixel.
bool readsInBulk(const _XImage& image);
