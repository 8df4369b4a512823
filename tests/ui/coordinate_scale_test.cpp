// From a pixel of the drawing area to the X and Y the pointer handler receives.
#include <gtest/gtest.h>

#include "ui/coordinate_scale.hpp"

namespace {

TEST(CoordinateScale, PixelsToScaleUnits) {
    // Stored as F4 1F 6E 41 and 00 C0 EE 41; the drawing area is 643 x 768 pixels.
    const CoordinateScale scale{0, 0, 643, 768, 14.882801055908203125, 29.84375};
    const struct {
        int x, y;
        double X, Y;
    } cases[] = {
        {0, 0, 0, 0},
        {0, 483, 0, 483 * 29.84375 / 768},
        {642, 0, 642 * 14.882801055908203125 / 643, 0},
        {642, 483, 14.8597, 18.7689},  // bottom-right pixel of the client area
        {643, 768, 14.882801055908203125, 29.84375},
        {-10, -20, -10 * 14.882801055908203125 / 643, -20 * 29.84375 / 768},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(scale.toX(c.x), c.X, 1e-4) << c.x;
        EXPECT_NEAR(scale.toY(c.y), c.Y, 1e-4) << c.y;
    }
    // The pace at the bottom-right pixel: k = X * 70 * Y, about 19523.
    EXPECT_NEAR(static_cast<double>(scale.toX(642)) * 70 * scale.toY(483), 19523, 1);
    // A drawing area placed away from the client's corner counts from its own corner.
    const CoordinateScale moved{3, 29, 643, 768, 14.882801055908203125, 29.84375};
    EXPECT_EQ(moved.toX(3), 0.0f);
    EXPECT_EQ(moved.toY(29), 0.0f);
    EXPECT_EQ(moved.toX(645), scale.toX(642));
}

}  // namespace
