// Turning the server's pixel layouts into RGB, on images made by hand.

#include <cstdint>
#include <stdexcept>
#include <vector>

// Before Xlib, whose macros (None, Bool) would clash with names inside it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "window_capture.hpp"

namespace {

struct Layout {
    const char* name;
    int depth;
    int bitsPerPixel;
    int byteOrder;  // LSBFirst or MSBFirst
    unsigned long red, green, blue;
};

// A 3 x 2 image in `layout` whose pixels are given as values, padded to 32-bit rows.
struct HandMadeImage {
    std::vector<char> data;
    XImage image{};

    HandMadeImage(const Layout& layout, const std::vector<unsigned long>& pixels) {
        constexpr int kWidth = 3;
        constexpr int kHeight = 2;
        const int rowBytes = (kWidth * layout.bitsPerPixel + 31) / 32 * 4;
        data.assign(static_cast<std::size_t>(rowBytes * kHeight), '\x5A');  // padding shows
        image.width = kWidth;
        image.height = kHeight;
        image.format = ZPixmap;
        image.data = data.data();
        image.byte_order = layout.byteOrder;
        image.bitmap_unit = 32;
        image.bitmap_bit_order = MSBFirst;
        image.bitmap_pad = 32;
        image.depth = layout.depth;
        image.bytes_per_line = rowBytes;
        image.bits_per_pixel = layout.bitsPerPixel;
        image.red_mask = layout.red;
        image.green_mask = layout.green;
        image.blue_mask = layout.blue;
        if (XInitImage(&image) == 0) {
            throw std::runtime_error("XInitImage refused the layout");
        }
        for (int i = 0; i < kWidth * kHeight; ++i) {
            XPutPixel(&image, i % kWidth, i / kWidth, pixels[static_cast<std::size_t>(i)]);
        }
    }
};

TEST(WindowCaptureTest, ReadsEachTrueColorLayoutAsRgb) {
    // Six colours every layout must give back: black, white, the primaries, one mixed.
    const std::vector<std::uint8_t> expected = {
        0, 0,   0, 255, 255, 255, 255, 0, 0,  //
        0, 255, 0, 0,   0,   255, 255, 0, 255,
    };
    const Layout layouts[] = {
        {"24-bit in 32, little-endian", 24, 32, LSBFirst, 0xFF0000, 0x00FF00, 0x0000FF},
        {"24-bit in 32, big-endian", 24, 32, MSBFirst, 0xFF0000, 0x00FF00, 0x0000FF},
        {"24-bit BGR in 32", 24, 32, LSBFirst, 0x0000FF, 0x00FF00, 0xFF0000},
        {"24-bit packed", 24, 24, LSBFirst, 0xFF0000, 0x00FF00, 0x0000FF},
        {"16-bit 5-6-5", 16, 16, LSBFirst, 0xF800, 0x07E0, 0x001F},
        {"15-bit 5-5-5, big-endian", 15, 16, MSBFirst, 0x7C00, 0x03E0, 0x001F},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const auto value = [&layout](bool r, bool g, bool b) {
            return (r ? layout.red : 0) | (g ? layout.green : 0) | (b ? layout.blue : 0);
        };
        const HandMadeImage made(layout, {value(0, 0, 0), value(1, 1, 1), value(1, 0, 0),
                                          value(0, 1, 0), value(0, 0, 1), value(1, 0, 1)});
        const Picture rgb = toRgb(made.image);
        EXPECT_EQ(rgb.width, 3);
        EXPECT_EQ(rgb.height, 2);
        EXPECT_EQ(rgb.rgb, expected);
    }
}

TEST(WindowCaptureTest, KeepsTheTopBitsOfWideChannelsAndSpreadsNarrowOnes) {
    // 10 bits a channel keep their top 8; 5 bits stretch so that 16 of 31 lands mid-way.
    const Layout wide{"30-bit", 30, 32, LSBFirst, 0x3FF00000, 0x000FFC00, 0x000003FF};
    const HandMadeImage tenBits(wide, {0x200u << 20, 0x3FFu << 10, 0x003u, 0, 0, 0});
    const Picture fromTen = toRgb(tenBits.image);
    EXPECT_EQ(std::vector<std::uint8_t>(fromTen.rgb.begin(), fromTen.rgb.begin() + 9),
              (std::vector<std::uint8_t>{128, 0, 0, 0, 255, 0, 0, 0, 0}));

    const Layout narrow{"16-bit 5-6-5", 16, 16, LSBFirst, 0xF800, 0x07E0, 0x001F};
    const HandMadeImage fiveBits(narrow, {16u << 11, 32u << 5, 1u, 0, 0, 0});
    const Picture fromFive = toRgb(fiveBits.image);
    EXPECT_EQ(std::vector<std::uint8_t>(fromFive.rgb.begin(), fromFive.rgb.begin() + 9),
              (std::vector<std::uint8_t>{131, 0, 0, 0, 129, 0, 0, 0, 8}));
}

}  // namespace
