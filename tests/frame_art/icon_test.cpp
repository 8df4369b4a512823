// The icon is cut out of a frame: black around the drawing turns transparent, black inside it
// stays, and shrinking keeps colours and coverage.

#include <gtest/gtest.h>

#include "icon.hpp"

namespace {

Picture blackPicture(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
    return p;
}

void paint(Picture& p, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::uint8_t* px = p.rgb.data() + (static_cast<std::size_t>(y) * p.width + x) * 3;
    px[0] = r;
    px[1] = g;
    px[2] = b;
}

const std::uint8_t* at(const RgbaImage& image, int x, int y) {
    return image.rgba.data() + (static_cast<std::size_t>(y) * image.size + x) * 4;
}

TEST(Icon, CutsTheDrawingOutAndKeepsTheBlackItEncloses) {
    // A 64 x 32 red ring, two pixels thick, with a black hole, on a black 200 x 100 frame; a
    // nearly black pixel beside it (JPEG noise) counts as background.
    Picture frame = blackPicture(200, 100);
    for (int y = 30; y < 62; ++y) {
        for (int x = 50; x < 114; ++x) {
            const bool edge = x < 52 || x >= 112 || y < 32 || y >= 60;
            if (edge) paint(frame, x, y, 200, 0, 0);
        }
    }
    paint(frame, 20, 20, kBackgroundLevel, 10, 10);

    const RgbaImage icon = cutOut(frame);
    // 64 across, with a margin of 64 / 32 = 2 on both sides.
    ASSERT_EQ(icon.size, 68);
    EXPECT_EQ(at(icon, 0, 0)[3], 0) << "corner";
    EXPECT_EQ(at(icon, 1, 34)[3], 0) << "margin left of the ring";
    EXPECT_EQ(at(icon, 2, 34)[3], 255) << "ring's left edge";
    EXPECT_EQ(at(icon, 2, 34)[0], 200);
    // The ring's rows 30..61 are centred in the square: 16 rows above and below.
    EXPECT_EQ(at(icon, 34, 17)[3], 0) << "above the ring";
    EXPECT_EQ(at(icon, 34, 18)[3], 255) << "ring's top edge";
    const std::uint8_t* hole = at(icon, 34, 34);
    EXPECT_EQ(hole[3], 255) << "the black inside the ring stays opaque";
    EXPECT_EQ(hole[0] + hole[1] + hole[2], 0);
}

TEST(Icon, AllBlackFrameGivesNoIcon) { EXPECT_EQ(cutOut(blackPicture(16, 16)).size, 0); }

TEST(Icon, ShrinkingAveragesCoverageAndKeepsColour) {
    // 4 x 4: the left half opaque green, the right half transparent (its colour must not leak).
    RgbaImage image;
    image.size = 4;
    image.rgba.assign(64, 0);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = image.rgba.data() + (y * 4 + x) * 4;
            if (x < 2) {
                p[1] = 180;
                p[3] = 255;
            } else {
                p[0] = 255;  // invisible red
            }
        }
    }
    const RgbaImage half = resize(image, 2);
    ASSERT_EQ(half.size, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(at(half, 0, 0), at(half, 0, 0) + 4),
              (std::vector<std::uint8_t>{0, 180, 0, 255}));
    EXPECT_EQ(at(half, 1, 1)[3], 0);

    // To one pixel: half covered, still pure green.
    const RgbaImage one = resize(image, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(one.rgba.begin(), one.rgba.end()),
              (std::vector<std::uint8_t>{0, 180, 0, 128}));

    // Three pixels from four: the middle one straddles the edge, two thirds of a pixel each side.
    const RgbaImage three = resize(image, 3);
    EXPECT_EQ(at(three, 0, 0)[3], 255);
    EXPECT_EQ(at(three, 1, 0)[3], 128);
    EXPECT_EQ(at(three, 1, 0)[1], 180);
    EXPECT_EQ(at(three, 2, 0)[3], 0);
}

}  // namespace
