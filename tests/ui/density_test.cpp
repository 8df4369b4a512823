// The window at the desktop's density: lengths from 1/1440 inch to pixels, and frames drawn at
// their size on screen.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <string>

#include "description/window_description.hpp"
#include "ui/scaled_blit.hpp"
#include "ui/screen_density.hpp"

namespace {

TEST(UnitsToPixels, NearestWholePixelHalvesUp) {
    const struct {
        std::int64_t units;
        int dpi;
        int pixels;
    } cases[] = {
        {9645, 96, 643},   {7260, 96, 484},
        {11520, 96, 768},  {9600, 96, 640},
        {9645, 144, 965},  // 964.5
        {7260, 144, 726},  {9600, 144, 960},
        {9645, 192, 1286}, {11520, 192, 1536},
        {9645, 120, 804},                    // 803.75
        {7260, 120, 605},  {9645, 72, 482},  // 482.25
        {0, 192, 0},       {7, 96, 0},       // 0.4667
        {8, 96, 1},                          // 0.5333
        {-15, 96, -1},     {-7, 96, 0},
        {-8, 96, -1},      {245760, 2880, 491520},  // the largest the reader lets through
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unitsToPixels(c.units, c.dpi), c.pixels) << c.units << " units at " << c.dpi;
    }
}

TEST(LayOut, TheStoredWindowAtEachDensity) {
    WindowDescription window;
    window.clientWidth = 9645;
    window.clientHeight = 7260;
    window.drawingArea = {0, 0, 9645, 11520};
    window.scaleWidth = 14.882801055908203125f;
    window.scaleHeight = 29.84375f;
    const struct {
        int dpi;
        int clientWidth, clientHeight, frameWidth, frameHeight, areaWidth, areaHeight;
        bool unscaled, wholeFactor;
    } cases[] = {
        {96, 643, 484, 640, 480, 643, 768, true, true},
        {144, 965, 726, 960, 720, 965, 1152, false, false},
        {192, 1286, 968, 1280, 960, 1286, 1536, false, true},
        {288, 1929, 1452, 1920, 1440, 1929, 2304, false, true},
        {120, 804, 605, 800, 600, 804, 960, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        const ScreenLayout layout = layOut(window, c.dpi);
        EXPECT_EQ(layout.clientWidth, c.clientWidth);
        EXPECT_EQ(layout.clientHeight, c.clientHeight);
        EXPECT_EQ(layout.frameLeft, 0);
        EXPECT_EQ(layout.frameTop, 0);
        EXPECT_EQ(layout.frameWidth, c.frameWidth);
        EXPECT_EQ(layout.frameHeight, c.frameHeight);
        EXPECT_EQ(layout.scale.pixelWidth, c.areaWidth);
        EXPECT_EQ(layout.scale.pixelHeight, c.areaHeight);
        EXPECT_EQ(layout.unscaled(), c.unscaled);
        EXPECT_EQ(layout.wholeFactor(), c.wholeFactor);
        // The pointer on the client area's bottom-right pixel sets the same pace at every
        // density: k = 70 X Y is 19523 there at 96, and within a pixel's worth of it elsewhere.
        const double k =
            70.0 * layout.scale.toX(c.clientWidth - 1) * layout.scale.toY(c.clientHeight - 1);
        EXPECT_GT(k, 19500);
        EXPECT_LT(k, 19600);
    }
    // A drawing area placed away from the corner is placed as far away at every density.
    window.drawingArea.left = 45;
    window.drawingArea.top = 435;
    const ScreenLayout moved = layOut(window, 192);
    EXPECT_EQ(moved.frameLeft, 6);
    EXPECT_EQ(moved.frameTop, 58);
    EXPECT_EQ(moved.scale.left, 6);
    EXPECT_EQ(moved.scale.top, 58);
    // And a scale that starts elsewhere than 0 starts there at every density.
    window.scaleLeft = 2.5f;
    window.scaleTop = -1.0f;
    const ScreenLayout shifted = layOut(window, 144);
    EXPECT_FLOAT_EQ(shifted.scale.toX(shifted.frameLeft), 2.5f);
    EXPECT_FLOAT_EQ(shifted.scale.toY(shifted.frameTop), -1.0f);
}

// A 4 x 2 frame of distinct pixels, in the frames' own format, and a grey screen.
SdlSurface surface(int width, int height) {
    return SdlSurface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888));
}

std::uint32_t at(const SDL_Surface& s, int x, int y) {
    return static_cast<const std::uint32_t*>(s.pixels)[y * (s.pitch / 4) + x];
}

void set(SDL_Surface& s, int x, int y, std::uint32_t value) {
    static_cast<std::uint32_t*>(s.pixels)[y * (s.pitch / 4) + x] = value;
}

SdlSurface smallFrame() {
    SdlSurface frame = surface(4, 2);
    const std::uint32_t pixels[2][4] = {{0x000000, 0x404040, 0x808080, 0xC0C0C0},
                                        {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) set(*frame, x, y, pixels[y][x]);
    }
    return frame;
}

ScreenLayout layoutOf(int dpi, int left, int top, int width, int height) {
    ScreenLayout layout;
    layout.dpi = dpi;
    layout.frameLeft = left;
    layout.frameTop = top;
    layout.frameWidth = width;
    layout.frameHeight = height;
    return layout;
}

TEST(BlitFrame, AtWholeFactorsEachPixelIsRepeated) {
    for (const int factor : {1, 2, 3}) {
        SCOPED_TRACE(factor);
        SdlSurface frame = smallFrame();
        SdlSurface screen = surface(4 * factor + 1, 2 * factor + 2);
        SDL_FillRect(screen.get(), nullptr, 0xF0F0F0);
        SdlSurface scratch;
        ASSERT_TRUE(blitFrame(*frame, *screen, layoutOf(96 * factor, 1, 2, 4 * factor, 2 * factor),
                              scratch));
        for (int y = 0; y < screen->h; ++y) {
            for (int x = 0; x < screen->w; ++x) {
                const bool inside = x >= 1 && y >= 2;
                EXPECT_EQ(at(*screen, x, y),
                          inside ? at(*frame, (x - 1) / factor, (y - 2) / factor) : 0xF0F0F0u)
                    << x << ", " << y;
            }
        }
        EXPECT_FALSE(scratch) << "repeating pixels needs no picture of its own";
    }
}

TEST(BlitFrame, AtOtherSizesNeighboursAreBlendedAndTheScreenClips) {
    SdlSurface frame = smallFrame();
    // 1.5 times, on a screen one pixel narrower than the picture.
    SdlSurface screen = surface(5, 3);
    SDL_FillRect(screen.get(), nullptr, 0xF0F0F0);
    SdlSurface scratch;
    ASSERT_TRUE(blitFrame(*frame, *screen, layoutOf(144, 0, 0, 6, 3), scratch));
    ASSERT_TRUE(scratch);
    EXPECT_EQ(scratch->w, 6);
    EXPECT_EQ(scratch->h, 3);
    // Pixel 1 of the top row has its centre at 1.5 / 1.5 - 0.5 = 0.5 in the frame: halfway
    // between black and 0x40, so 0x20 give or take SDL's rounding.
    const std::uint32_t between = at(*screen, 1, 0);
    for (const int shift : {0, 8, 16}) {
        const int channel = static_cast<int>((between >> shift) & 0xFF);
        EXPECT_NEAR(channel, 0x20, 2) << std::hex << between;
    }
    // The first column's centre lies at -1/6, held at the edge: black.
    EXPECT_EQ(at(*screen, 0, 0), 0x000000u);
    // The screen took the first five columns; its own memory past them is untouched (none here),
    // and nothing was drawn past its bottom row.
    SDL_FillRect(screen.get(), nullptr, 0xF0F0F0);
    ASSERT_TRUE(blitFrame(*frame, *screen, layoutOf(144, 2, 1, 6, 3), scratch));
    EXPECT_EQ(at(*screen, 1, 1), 0xF0F0F0u);
    EXPECT_EQ(at(*screen, 2, 0), 0xF0F0F0u);
    EXPECT_EQ(at(*screen, 2, 1), 0x000000u);
}

}  // namespace
