// The screenshot reader on hand-made XWD files: every screenshot the end-to-end tests compare
// goes through it, so a wrong byte order or colormap would fail them all for the wrong reason.

#include "xwd_image.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Describes one XWD file for makeXwd to write. The defaults make a 2 x 2 picture that parseXwd
// accepts, so a test sets only what it is about.
struct XwdLayout {
    std::uint32_t version = 7;
    std::uint32_t format = 2;  // ZPixmap
    std::uint32_t width = 2;
    std::uint32_t height = 2;
    bool msbFirst = false;
    std::uint32_t bitsPerPixel = 32;
    std::uint32_t bytesPerLine = 12;  // two 4-byte pixels and 4 bytes of padding
    std::uint32_t visualClass = kDirectColor;
    std::array<std::uint32_t, 3> masks{0xFF0000, 0x00FF00, 0x0000FF};
    // Colormap entries as xwd writes them: entry i has value i in every channel.
    std::uint32_t colorCount = 0;
    // Gives the 16-bit colour of an entry. It must be set when colorCount is not 0, as calling an
    // empty std::function throws.
    std::function<std::uint16_t(std::uint32_t value, int channel)> shows;
    std::vector<std::uint32_t> pixels;  // row by row
};

// The most significant byte goes first whatever msbFirst says: that setting governs the pixels
// alone, not the header or the colormap.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// Writes header, name, colormap and rows in the order parseXwd expects them. It checks nothing, so
// that the rejection test can have it write layouts that contradict themselves.
std::vector<std::uint8_t> makeXwd(const XwdLayout& s) {
    const std::string name = "w";
    std::vector<std::uint8_t> out;
    // With the one-letter name and its closing zero this is 102, not 100, so a reader that took
    // the colormap or pixels to start right after the fixed fields would read them two bytes off.
    const std::uint32_t header = 100 + static_cast<std::uint32_t>(name.size()) + 1;
    // These 25 values must stay in the order of the Field enum in the parser, which finds each by
    // position alone.
    for (const std::uint32_t field : {header,
                                      s.version,
                                      s.format,
                                      24u,
                                      s.width,
                                      s.height,
                                      0u,
                                      s.msbFirst ? 1u : 0u,
                                      32u,
                                      0u,
                                      32u,
                                      s.bitsPerPixel,
                                      s.bytesPerLine,
                                      s.visualClass,
                                      s.masks[0],
                                      s.masks[1],
                                      s.masks[2],
                                      8u,
                                      256u,
                                      s.colorCount,
                                      s.width,
                                      s.height,
                                      0u,
                                      0u,
                                      0u}) {
        put32(out, field);
    }
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    for (std::uint32_t i = 0; i < s.colorCount; ++i) {
        std::uint32_t pixel = 0;
        for (const std::uint32_t mask : s.masks) {
            // Puts i into each channel: entry 3 with the default masks gets pixel 0x030303. The
            // masks must not be 0 here, since countr_zero would then give 32, too far to shift;
            // the case with a zero mask has no colormap and skips this loop.
            pixel |= (i << std::countr_zero(mask)) & mask;
        }
        put32(out, pixel);
        for (int ch = 0; ch < 3; ++ch) {
            put16(out, s.shows(i, ch));
        }
        out.push_back(7);  // flags: red, green and blue
        out.push_back(0);
    }
    const std::uint32_t bytes = s.bitsPerPixel / 8;
    for (std::uint32_t y = 0; y < s.height; ++y) {
        std::uint32_t written = 0;
        for (std::uint32_t x = 0; x < s.width && y * s.width + x < s.pixels.size(); ++x) {
            const std::uint32_t p = s.pixels[y * s.width + x];
            for (std::uint32_t b = 0; b < bytes; ++b) {
                const std::uint32_t shift = 8 * (s.msbFirst ? bytes - 1 - b : b);
                out.push_back(static_cast<std::uint8_t>(p >> shift));
            }
            written += bytes;
        }
        // Fills the row up with 0xEE, which would show up in the result if padding were read as
        // pixels. The comparison keeps the unsigned difference from wrapping when a row is longer
        // than bytesPerLine, as with 8 bytes written and 4 declared.
        out.insert(out.end(), s.bytesPerLine > written ? s.bytesPerLine - written : 0, 0xEE);
    }
    return out;
}

// Writes the layout, reads it back and returns the colours. A failed read is recorded with its
// error and gives an empty vector, so the caller's comparison fails too instead of touching a
// missing image.
std::vector<std::uint8_t> rgbOf(const XwdLayout& layout) {
    std::string error;
    const auto bytes = makeXwd(layout);
    const auto image = parseXwd(bytes, error);
    EXPECT_TRUE(image.has_value()) << error;
    if (!image) {
        return {};
    }
    EXPECT_EQ(image->width, static_cast<int>(layout.width));
    EXPECT_EQ(image->height, static_cast<int>(layout.height));
    return image->rgb;
}

TEST(XwdImageTest, ReadsPixelsThroughTheColormapSkippingRowPadding) {
    XwdLayout layout;
    layout.colorCount = 256;
    // A colormap that is not the identity: each channel shows 255 - v, green one less again.
    layout.shows = [](std::uint32_t v, int ch) {
        // For pixel 0x102030 red is 255 - 16 = 239, green 255 - 32 - 1 = 222 and blue 255 - 48 =
        // 207. Green differs from the others so that mixed-up channels are noticed, and v < 255
        // keeps it from going below 0.
        const std::uint32_t shown = 255 - v - (ch == 1 && v < 255 ? 1 : 0);
        // Times 0x101 repeats the byte in both halves, 239 becoming 0xEFEF, so the high byte the
        // parser keeps is the value meant.
        return static_cast<std::uint16_t>(shown * 0x101);
    };
    layout.pixels = {0x000000, 0x102030, 0xFFFFFF, 0x0A0B0C};
    EXPECT_EQ(rgbOf(layout), (std::vector<std::uint8_t>{255, 254, 255, 239, 222, 207,  //
                                                      0, 0, 0, 245, 243, 243}));
}

TEST(XwdImageTest, ReadsEachPixelLayoutWithoutColormap) {
    struct Case {
        const char* what;
        bool msbFirst;
        std::uint32_t bitsPerPixel;
        std::uint32_t bytesPerLine;
        std::array<std::uint32_t, 3> masks;
        std::vector<std::uint32_t> pixels;
        std::vector<std::uint8_t> rgb;
    };
    const std::vector<std::uint32_t> pixels{0x112233, 0xA0B0C0, 0x000001, 0xFF0000};
    // Shared by the cases with rgbMasks. The others list their own: swapped masks exchange red and
    // blue, and in 5-6-5 the pixel 0x0020 is green 1 of 63, which scales to 4.
    const std::vector<std::uint8_t> rgb{0x11, 0x22, 0x33, 0xA0, 0xB0, 0xC0, 0, 0, 1, 255, 0, 0};
    const std::array<std::uint32_t, 3> rgbMasks{0xFF0000, 0xFF00, 0xFF};
    // clang-format off
    const Case cases[] = {
        {"32 bits, LSB first",              false, 32, 8, rgbMasks, pixels, rgb},
        {"32 bits, MSB first",              true,  32, 8, rgbMasks, pixels, rgb},
        {"24 bits, MSB first, padded rows", true,  24, 8, rgbMasks, pixels, rgb},
        {"blue in the high byte",           false, 32, 8, {0xFF, 0xFF00, 0xFF0000}, pixels,
         {0x33, 0x22, 0x11, 0xC0, 0xB0, 0xA0, 1, 0, 0, 0, 0, 255}},
        {"16 bits 5-6-5, scaled to 8",      false, 16, 4, {0xF800, 0x07E0, 0x001F},
         {0xFFFF, 0x0000, 0xF800, 0x0020}, {255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 4, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        XwdLayout layout;
        // The default is DirectColor, so this covers the other accepted class. colorCount stays 0,
        // which leaves the channel tables as scaled from the masks.
        layout.visualClass = kTrueColor;
        layout.msbFirst = c.msbFirst;
        layout.bitsPerPixel = c.bitsPerPixel;
        layout.bytesPerLine = c.bytesPerLine;
        layout.masks = c.masks;
        layout.pixels = c.pixels;
        EXPECT_EQ(rgbOf(layout), c.rgb) << c.what;
    }
}

TEST(XwdImageTest, RejectsWhatItCannotReadAndSaysWhy) {
    struct Case {
        const char* expectedInError;
        // Spoils one thing in a layout that would otherwise be read, so the rejection can be put
        // down to that change.
        std::function<void(XwdLayout&)> change;
        std::size_t cutTo = 0;  // keep only this many bytes, if not 0
    };
    const Case cases[] = {
        {"file version 6", [](XwdLayout& s) { s.version = 6; }},
        {"pixmap format 1", [](XwdLayout& s) { s.format = 1; }},
        {"visual class 3", [](XwdLayout& s) { s.visualClass = 3; }},
        {"bits per pixel 8", [](XwdLayout& s) { s.bitsPerPixel = 8; }},
        {"colour mask 0", [](XwdLayout& s) { s.masks[1] = 0; }},
        {"colour mask", [](XwdLayout& s) { s.masks[0] = 0xF0F000; }},
        {"width 0", [](XwdLayout& s) { s.width = 0; }},
        {"bytes per line 4", [](XwdLayout& s) { s.bytesPerLine = 4; }},
        {"cut off", [](XwdLayout&) {}, 120},
        {"header cut off", [](XwdLayout&) {}, 60},
    };
    for (const Case& c : cases) {
        XwdLayout layout;
        layout.pixels = {1, 2, 3, 4};
        c.change(layout);
        auto bytes = makeXwd(layout);
        if (c.cutTo != 0) {
            // The whole file is 102 + 2 * 12 = 126 bytes. Cut to 120 it keeps its header but lacks
            // the last pixel row's end; cut to 60 it does not even hold the 100 bytes of fixed
            // fields.
            bytes.resize(c.cutTo);
        }
        std::string error;
        EXPECT_FALSE(parseXwd(bytes, error).has_value()) << c.expectedInError;
        // The message is checked as well, because a rejection alone could have come from a
        // different check than the one the case is for.
        EXPECT_NE(error.find(c.expectedInError), std::string::npos)
            << "expected \"" << c.expectedInError << "\" in \"" << error << "\"";
    }
}

}  // namespace
