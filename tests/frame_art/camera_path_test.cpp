// The camera path of the 3-D frames: from the side view of frames 0 to 2 down to the view from
// beneath in frame 7, the viewpoint moves one way only and in steps of like size.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "scene.hpp"

namespace {

struct ViewAngles {
    double aroundDeg;     // about the lifter's axis, 0 from +z, 90 from +x
    double fromBelowDeg;  // between the line of sight back to the eye and the axis's lower end
};

ViewAngles anglesOf(const Camera& camera) {
    const Vec3 toEye = -camera.forward;
    return {std::atan2(toEye.x, toEye.z) * 180.0 / kPi,
            std::acos(std::clamp(-toEye.y, -1.0, 1.0)) * 180.0 / kPi};
}

// Steps between frames `first` and `last`: all of one sign, each at least `minStepDeg`, and none
// more than twice another.
void expectSteadySteps(const std::array<double, 8>& a, int first, int last, int sign,
                       double minStepDeg, const char* what) {
    double smallest = 1e9;
    double largest = 0.0;
    for (int f = first; f < last; ++f) {
        const double step = (a[f + 1] - a[f]) * sign;
        EXPECT_GE(step, minStepDeg)
            << what << " turns back or stands between " << f << " and " << f + 1;
        smallest = std::min(smallest, std::abs(step));
        largest = std::max(largest, std::abs(step));
    }
    EXPECT_LE(largest, 2.0 * smallest + 1e-9) << what << " steps unevenly";
}

TEST(FrameArtCameraPath, ViewpointSwingsOneWayAndEvenly) {
    std::array<double, 8> around{};
    std::array<double, 8> fromBelow{};
    for (int f = 0; f <= 7; ++f) {
        const ViewAngles v = anglesOf(cameraForFrame(f));
        around[static_cast<std::size_t>(f)] = v.aroundDeg;
        fromBelow[static_cast<std::size_t>(f)] = v.fromBelowDeg;
        RecordProperty("frame" + std::to_string(f),
                       std::to_string(v.aroundDeg) + " " + std::to_string(v.fromBelowDeg));
    }
    // Frames 0 to 2 share their view while the parts are cut open.
    for (int f = 1; f <= 2; ++f) {
        EXPECT_NEAR(around[f], around[0], 1e-9);
        EXPECT_NEAR(fromBelow[f], fromBelow[0], 1e-9);
    }
    // From the side, a little above the lifter's top, to nearly straight beneath it.
    EXPECT_GT(fromBelow[2], 100.0);
    EXPECT_LT(fromBelow[7], 15.0);
    // Lower and further around at once: both angles change in every step.
    expectSteadySteps(fromBelow, 2, 7, -1, 5.0, "angle from the axis");
    expectSteadySteps(around, 2, 7, around[7] >= around[2] ? 1 : -1, 2.0, "angle about the axis");
}

// Frames 7 to 12 are one viewpoint; 13 and 14 look straight up the axis.
TEST(FrameArtCameraPath, BeneathViewHoldsWhileTheCamsTurn) {
    const Camera seven = cameraForFrame(7);
    for (int f = 8; f <= 12; ++f) {
        const Camera c = cameraForFrame(f);
        EXPECT_NEAR(length(c.eye - seven.eye), 0.0, 1e-9) << "frame " << f;
        EXPECT_NEAR(length(c.forward - seven.forward), 0.0, 1e-9) << "frame " << f;
    }
    for (int f = 13; f <= 14; ++f) {
        EXPECT_NEAR(cameraForFrame(f).forward.y, 1.0, 1e-9) << "frame " << f;
    }
}

}  // namespace
