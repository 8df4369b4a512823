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
        float X, Y;  // x * 14.8828... / width and y * 29.84375 / height, nearest floats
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
