// From a pixel of the drawing area to the X and Y the pointer handler receives.
#include <gtest/gtest.h>

#include <vector>

#include "ui/coordinate_scale.hpp"

namespace {

// Stored as F4 1F 6E 41 and 00 C0 EE 41: 14.882801055908203125 units across, 29.84375 down.
constexpr double kAcross = 14.882801055908203125;
constexpr double kDown = 29.84375;

TEST(CoordinateScale, PixelsToScaleUnits) {
    struct Case {
        int x, y;
        // scale left + x * extent across / width and scale top + y * extent down / height,
        // nearest floats
        float X, Y;
    };
    const struct {
        CoordinateScale scale;
        std::vector<Case> cases;
    } areas[] = {
        {{0, 0, 643, 768, kAcross, kDown},
         {
             {0, 0, 0.0f, 0.0f},
             // 483 * 29.84375 / 768 = 18.7689208984375, a float as it stands.
             {0, 483, 0.0f, 18.7689209f},
             // 642 * 14.882801055908203125 / 643 = 14.85965517..., nearest float 14.8596554.
             {642, 0, 14.8596554f, 0.0f},
             {642, 483, 14.8596554f, 18.7689209f},  // bottom-right pixel of the client area
             {643, 768, 14.8828011f, 29.84375f},
             // -10 * 14.8828... / 643 = -0.2314588034, -20 * 29.84375 / 768 = -0.7771809896.
             {-10, -20, -0.231458798f, -0.77718097f},
         }},
        // The same units over an area of another size: its middle is half of each extent.
        {{0, 0, 320, 240, kAcross, kDown},
         {
             {160, 120, 7.44140053f, 14.921875f},
             {320, 240, 14.8828011f, 29.84375f},
         }},
        // Placed away from the client's corner, it counts from its own corner.
        {{3, 29, 643, 768, kAcross, kDown},
         {
             {3, 29, 0.0f, 0.0f},
             {645, 512, 14.8596554f, 18.7689209f},
         }},
        // A scale that starts at 100 across and -50 down, 15 units over 320 pixels and 30 over
        // 240: the corner is (100, -50), the middle (107.5, -35), the far corner (115, -20), and
        // 32 and 24 pixels before the corner lie 1.5 and 3 units before the edges.
        {{0, 0, 320, 240, 15.0, 30.0, 100.0, -50.0},
         {
             {0, 0, 100.0f, -50.0f},
             {160, 120, 107.5f, -35.0f},
             {320, 240, 115.0f, -20.0f},
             {-32, -24, 98.5f, -53.0f},
         }},
        // The edges of the stored scale's kind placed away from the corner: its own corner
        // gives the edges, and the bottom-right pixel the edges plus the values above.
        {{3, 29, 643, 768, kAcross, kDown, -7.25, 1.5},
         {
             {3, 29, -7.25f, 1.5f},
             // -7.25 + 14.85965517... = 7.60965517..., 1.5 + 18.7689208984375 = 20.2689208984375.
             {645, 512, 7.60965517f, 20.2689209f},
         }},
    };
    for (const auto& area : areas) {
        for (const Case& c : area.cases) {
            SCOPED_TRACE(testing::Message()
                         << area.scale.pixelWidth << " x " << area.scale.pixelHeight << " at "
                         << area.scale.left << ", " << area.scale.top << ": pixel " << c.x << ", "
                         << c.y);
            EXPECT_FLOAT_EQ(area.scale.toX(c.x), c.X);
            EXPECT_FLOAT_EQ(area.scale.toY(c.y), c.Y);
        }
    }
}

}  // namespace
