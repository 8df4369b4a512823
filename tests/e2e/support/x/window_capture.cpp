#include "window_capture.hpp"

#include <bit>
#include <cstddef>
#include <memory>
#include <optional>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The 8-bit value of the channel that `mask` selects in `pixel`.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const unsigned long value = (pixel & mask) >> shift;
    if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
    return static_cast<std::uint8_t>(value * 255 / ((1UL << bits) - 1));
}

}  // namespace

void XImageDestroy::operator()(XImage* image) const { XDestroyImage(image); }

// The capture gives a message with the error code where a request fails.
WindowCapture::WindowCapture(const std::string& display) : connection_(display) { noteXErrors(); }

std::optional<Picture> WindowCapture::capture(unsigned long window, std::string& error) {
    takeXError();
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(connection_.get(), window, &attributes) == 0) {
        error = "window " + std::to_string(window) + " is gone";
        return std::nullopt;
    }
    if (attributes.map_state != IsViewable) {
        error = "window " + std::to_string(window) + " is not on screen";
        return std::nullopt;
    }
    if (attributes.visual->c_class != TrueColor) {
        error = "window " + std::to_string(window) + " has no TrueColor visual";
        return std::nullopt;
    }
    const XImageOwner image(
        XGetImage(connection_.get(), window, 0, 0, static_cast<unsigned>(attributes.width),
                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap));
    if (!image) {
        // Unmapped, or partly off the screen, between the two requests.
        error = "GetImage of window " + std::to_string(window) + " failed, X error code " +
                std::to_string(takeXError());
        return std::nullopt;
    }
    return toRgb(*image);
}

namespace {

// Where the red, green and blue bytes of one pixel lie in an image whose channels are each one
// whole byte of a 24- or 32-bit pixel; nullopt for any other layout.
struct ByteLayout {
    int bytesPerPixel;
    int red, green, blue;  // byte offsets within a pixel
};

std::optional<ByteLayout> byteLayoutOf(const XImage& image) {
    if (image.format != ZPixmap || image.xoffset != 0 ||
        (image.bits_per_pixel != 32 && image.bits_per_pixel != 24) ||
        (image.byte_order != LSBFirst && image.byte_order != MSBFirst)) {
        return std::nullopt;
    }
    const int bytes = image.bits_per_pixel / 8;
    // The byte that holds the 8 bits `mask` selects, counted from the pixel's first byte in
    // memory; -1 unless the mask is exactly one whole byte of the pixel.
    const auto byteOf = [&](unsigned long mask) {
        if (mask == 0) return -1;
        const int shift = std::countr_zero(mask);
        if (shift % 8 != 0 || shift / 8 >= bytes || mask != 0xFFUL << shift) return -1;
        return image.byte_order == LSBFirst ? shift / 8 : bytes - 1 - shift / 8;
    };
    const ByteLayout layout{bytes, byteOf(image.red_mask), byteOf(image.green_mask),
                            byteOf(image.blue_mask)};
    if (layout.red < 0 || layout.green < 0 || layout.blue < 0) {
        return std::nullopt;
    }
    return layout;
}

}  // namespace

bool readsInBulk(const XImage& image) { return byteLayoutOf(image).has_value(); }

Picture toRgb(const XImage& image) {
    Picture out;
    out.width = image.width;
    out.height = image.height;
    out.rgb.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
                   3);
    std::uint8_t* to = out.rgb.data();
    if (const auto layout = byteLayoutOf(image)) {
        // The common layouts: each channel one byte, read straight from the rows.
        const auto* rows = reinterpret_cast<const std::uint8_t*>(image.data);
        for (int y = 0; y < image.height; ++y) {
            const std::uint8_t* from = rows + static_cast<std::ptrdiff_t>(y) * image.bytes_per_line;
            for (int x = 0; x < image.width; ++x, from += layout->bytesPerPixel) {
                *to++ = from[layout->red];
                *to++ = from[layout->green];
                *to++ = from[layout->blue];
            }
        }
        return out;
    }
    // XGetPixel is a function pointer of the image that reads any depth and byte order.
    auto& readable = const_cast<XImage&>(image);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const unsigned long pixel = XGetPixel(&readable, x, y);
            *to++ = channel(pixel, image.red_mask);
            *to++ = channel(pixel, image.green_mask);
            *to++ = channel(pixel, image.blue_mask);
        }
    }
    return out;
}
