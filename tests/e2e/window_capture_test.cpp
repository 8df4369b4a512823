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
    bool bulk = false;  // read straight from the rows rather than pixel by pixel
};

// An image of `layout` over `data`, `width` x `height` pixels in rows `rowBytes` apart.
XImage imageOver(const Layout& layout, int width, int height, int rowBytes, char* data) {
    XImage image{};
    image.width = width;
    image.height = height;
    image.format = ZPixmap;
    image.data = data;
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
    return image;
}

// A 3 x 2 image in `layout` whose pixels are given as values, padded to 32-bit rows.
struct HandMadeImage {
    std::vector<char> data;
    XImage image{};

    HandMadeImage(const Layout& layout, const std::vector<unsigned long>& pixels) {
        constexpr int kWidth = 3;
        constexpr int kHeight = 2;
        const int rowBytes = (kWidth * layout.bitsPerPixel + 31) / 32 * 4;
        data.assign(static_cast<std::size_t>(rowBytes * kHeight), '\x5A');  // padding shows
        image = imageOver(layout, kWidth, kHeight, rowBytes, data.data());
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
        {"24-bit in 32, little-endian", 24, 32, LSBFirst, 0xFF0000, 0x00FF00, 0x0000FF, true},
        {"24-bit in 32, big-endian", 24, 32, MSBFirst, 0xFF0000, 0x00FF00, 0x0000FF, true},
        {"24-bit BGR in 32", 24, 32, LSBFirst, 0x0000FF, 0x00FF00, 0xFF0000, true},
        {"24-bit BGR in 32, big-endian", 24, 32, MSBFirst, 0x0000FF, 0x00FF00, 0xFF0000, true},
        {"24-bit packed", 24, 24, LSBFirst, 0xFF0000, 0x00FF00, 0x0000FF, true},
        {"24-bit packed, big-endian", 24, 24, MSBFirst, 0xFF0000, 0x00FF00, 0x0000FF, true},
        {"16-bit 5-6-5", 16, 16, LSBFirst, 0xF800, 0x07E0, 0x001F},
        {"15-bit 5-5-5, big-endian", 15, 16, MSBFirst, 0x7C00, 0x03E0, 0x001F},
        {"30-bit in 32", 30, 32, LSBFirst, 0x3FF00000, 0x000FFC00, 0x000003FF},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const auto value = [&layout](bool r, bool g, bool b) {
            return (r ? layout.red : 0) | (g ? layout.green : 0) | (b ? layout.blue : 0);
        };
        const HandMadeImage made(layout, {value(0, 0, 0), value(1, 1, 1), value(1, 0, 0),
                                          value(0, 1, 0), value(0, 0, 1), value(1, 0, 1)});
        EXPECT_EQ(readsInBulk(made.image), layout.bulk);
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

// A 2 x 2 image over bytes written by hand, rows `rowBytes` apart; the bytes past each row's
// pixels are padding, which must not be read.
struct RawImage {
    std::vector<unsigned char> data;
    XImage image;

    RawImage(const Layout& layout, int rowBytes, std::vector<unsigned char> bytes)
        : data(std::move(bytes)),
          image(imageOver(layout, 2, 2, rowBytes, reinterpret_cast<char*>(data.data()))) {}
};

struct RawCase {
    Layout layout;
    int rowBytes;
    std::vector<unsigned char> bytes;
    std::vector<std::uint8_t> rgb;  // worked out by hand from the bytes
};

TEST(WindowCaptureTest, ReadsHandWrittenBytesInEitherByteOrderSkippingRowPadding) {
    // Four pixels a case: 11 22 33, AA BB CC, 01 02 03, FE 80 7F as red, green, blue, except
    // where the case says otherwise. Rows of 32-bit pixels are 12 bytes, 4 more than the two
    // pixels take; EE fills the padding and 99 the unused byte of each pixel.
    const std::vector<std::uint8_t> pixels = {0x11, 0x22, 0x33, 0xAA, 0xBB, 0xCC,
                                              0x01, 0x02, 0x03, 0xFE, 0x80, 0x7F};
    const RawCase cases[] = {
        // Red 0xFF0000, least significant byte first: blue, green, red, unused.
        {{"xRGB little-endian", 24, 32, LSBFirst, 0xFF0000, 0x00FF00, 0x0000FF, true},
         12,
         {0x33, 0x22, 0x11, 0x99, 0xCC, 0xBB, 0xAA, 0x99, 0xEE, 0xEE, 0xEE, 0xEE,  //
          0x03, 0x02, 0x01, 0x99, 0x7F, 0x80, 0xFE, 0x99, 0xEE, 0xEE, 0xEE, 0xEE},
         pixels},
        // The same masks, most significant byte first: unused, red, green, blue.
        {{"xRGB big-endian", 24, 32, MSBFirst, 0xFF0000, 0x00FF00, 0x0000FF, true},
         12,
         {0x99, 0x11, 0x22, 0x33, 0x99, 0xAA, 0xBB, 0xCC, 0xEE, 0xEE, 0xEE, 0xEE,  //
          0x99, 0x01, 0x02, 0x03, 0x99, 0xFE, 0x80, 0x7F, 0xEE, 0xEE, 0xEE, 0xEE},
         pixels},
        // Red 0x0000FF, least significant byte first: red, green, blue, unused.
        {{"xBGR little-endian", 24, 32, LSBFirst, 0x0000FF, 0x00FF00, 0xFF0000, true},
         12,
         {0x11, 0x22, 0x33, 0x99, 0xAA, 0xBB, 0xCC, 0x99, 0xEE, 0xEE, 0xEE, 0xEE,  //
          0x01, 0x02, 0x03, 0x99, 0xFE, 0x80, 0x7F, 0x99, 0xEE, 0xEE, 0xEE, 0xEE},
         pixels},
        // Red 0x0000FF, most significant byte first: unused, blue, green, red.
        {{"xBGR big-endian", 24, 32, MSBFirst, 0x0000FF, 0x00FF00, 0xFF0000, true},
         12,
         {0x99, 0x33, 0x22, 0x11, 0x99, 0xCC, 0xBB, 0xAA, 0xEE, 0xEE, 0xEE, 0xEE,  //
          0x99, 0x03, 0x02, 0x01, 0x99, 0x7F, 0x80, 0xFE, 0xEE, 0xEE, 0xEE, 0xEE},
         pixels},
        // Red in the top byte, 0xFF000000, least significant first: unused, blue, green, red.
        {{"RGBx little-endian", 24, 32, LSBFirst, 0xFF000000, 0x00FF0000, 0x0000FF00, true},
         12,
         {0x99, 0x33, 0x22, 0x11, 0x99, 0xCC, 0xBB, 0xAA, 0xEE, 0xEE, 0xEE, 0xEE,  //
          0x99, 0x03, 0x02, 0x01, 0x99, 0x7F, 0x80, 0xFE, 0xEE, 0xEE, 0xEE, 0xEE},
         pixels},
        // Packed 24-bit, rows of 8 bytes (6 for the pixels): blue, green, red.
        {{"packed RGB little-endian", 24, 24, LSBFirst, 0xFF0000, 0x00FF00, 0x0000FF, true},
         8,
         {0x33, 0x22, 0x11, 0xCC, 0xBB, 0xAA, 0xEE, 0xEE,  //
          0x03, 0x02, 0x01, 0x7F, 0x80, 0xFE, 0xEE, 0xEE},
         pixels},
        // Pixel by pixel from here. 10 bits a channel keep their top 8: the pixel
        // 0x2AAB30CD (red 0x2AA, green 0x2CC, blue 0x0CD) is 0xAA 0xB3 0x33, least significant
        // byte first CD 30 AB 2A.
        {{"30-bit little-endian", 30, 32, LSBFirst, 0x3FF00000, 0x000FFC00, 0x000003FF},
         12,
         {0xCD, 0x30, 0xAB, 0x2A, 0x00, 0x00, 0x00, 0x00, 0xEE, 0xEE, 0xEE, 0xEE,  //
          0xFF, 0xFF, 0xFF, 0x3F, 0x00, 0x00, 0x00, 0x40, 0xEE, 0xEE, 0xEE, 0xEE},
         {0xAA, 0xB3, 0x33, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0}},
        // 5-6-5 in 16 bits, rows of 8 bytes: 0xF800 is full red, 0x07E0 full green; 0x8410 has
        // red 16 of 31 (16 * 255 / 31 = 131), green 32 of 63 (129) and blue 16 of 31 (131);
        // 0x0001 is blue 1 of 31 (8). Most significant byte first.
        {{"16-bit 5-6-5 big-endian", 16, 16, MSBFirst, 0xF800, 0x07E0, 0x001F},
         8,
         {0xF8, 0x00, 0x07, 0xE0, 0xEE, 0xEE, 0xEE, 0xEE,  //
          0x84, 0x10, 0x00, 0x01, 0xEE, 0xEE, 0xEE, 0xEE},
         {255, 0, 0, 0, 255, 0, 131, 129, 131, 0, 0, 8}},
        // The same pixels, least significant byte first.
        {{"16-bit 5-6-5 little-endian", 16, 16, LSBFirst, 0xF800, 0x07E0, 0x001F},
         8,
         {0x00, 0xF8, 0xE0, 0x07, 0xEE, 0xEE, 0xEE, 0xEE,  //
          0x10, 0x84, 0x01, 0x00, 0xEE, 0xEE, 0xEE, 0xEE},
         {255, 0, 0, 0, 255, 0, 131, 129, 131, 0, 0, 8}},
    };
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.layout.name);
        const RawImage raw(c.layout, c.rowBytes, c.bytes);
        EXPECT_EQ(readsInBulk(raw.image), c.layout.bulk);
        const Picture rgb = toRgb(raw.image);
        EXPECT_EQ(rgb.width, 2);
        EXPECT_EQ(rgb.height, 2);
        EXPECT_EQ(rgb.rgb, c.rgb);
    }
}

}  // namespace
