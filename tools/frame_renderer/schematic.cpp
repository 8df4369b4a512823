#include "schematic.hpp"

#include <array>
#include <cmath>

#include "vec3.hpp"

namespace {

// Pixel (i, j) covers [i, i + 1) x [j, j + 1): a band "at x 217-270" spans 217.0 to 271.0.
struct FaceLayout {
    double cx;  // disc centre, pixels
    double cy;
    double outerRadius;   // pixels, rim included
    double rimWidth;      // pixels
    double bandOffset;    // distance of each band's middle line from the centre, pixels
    double bandWidth;     // pixels
    double bandSlopeDeg;  // angle of the bands below the horizontal; 90 is vertical
    int markerTop;        // top row of both markers, or -1 for none
};

constexpr double kMarkerLeftX[2] = {180.0, 396.0};
constexpr double kMarkerWidth = 71.0;
constexpr double kMarkerHeight = 19.0;

// One even step of 43 or 44 rows a frame, from near the top of the disc to near its bottom.
constexpr std::array<int, 9> kMarkerTops = {49, 93, 136, 179, 222, 266, 309, 352, 395};

FaceLayout layoutFor(int frame) {
    if (frame == 15) {
        return {322.5, 226.5, 167.5, 5.0, 78.5, 54.0, 90.0, -1};
    }
    FaceLayout large{323.5, 236.5, 230.5, 7.0, 108.0, 75.0, 90.0, -1};
    if (frame >= 17) {
        large.bandSlopeDeg = 40.0;
    }
    if (frame >= 18 && frame <= 26) {
        large.markerTop = kMarkerTops[static_cast<std::size_t>(frame - 18)];
    }
    return large;
}

struct Colour {
    double r;
    double g;
    double b;
};

constexpr Colour kBlack{0.0, 0.0, 0.0};
constexpr Colour kWhite{1.0, 1.0, 1.0};
constexpr Colour kRimBrown{0.55, 0.32, 0.13};
constexpr Colour kMarkerYellow{1.0, 0.9, 0.08};

Colour sampleFace(const FaceLayout& face, double nx, double ny, double x, double y) {
    if (face.markerTop >= 0 && y >= face.markerTop && y < face.markerTop + kMarkerHeight) {
        for (double left : kMarkerLeftX) {
            if (x >= left && x < left + kMarkerWidth) {
                return kMarkerYellow;
            }
        }
    }
    const double dx = x - face.cx;
    const double dy = y - face.cy;
    const double r = std::sqrt(dx * dx + dy * dy);
    if (r >= face.outerRadius) {
        return kBlack;
    }
    if (r >= face.outerRadius - face.rimWidth) {
        return kRimBrown;
    }
    const double across = dx * nx + dy * ny;
    if (std::abs(std::abs(across) - face.bandOffset) < face.bandWidth / 2.0) {
        return kBlack;
    }
    return kWhite;
}

}  // namespace

void drawSchematicRows(int frame, int rowBegin, int rowEnd, Picture& image) {
    const FaceLayout face = layoutFor(frame);
    // Unit vector across the bands: the bands' own direction turned a quarter clockwise.
    const double slope = degrees(face.bandSlopeDeg);
    const double nx = std::sin(slope);
    const double ny = -std::cos(slope);
    constexpr int kGrid = 4;
    for (int y = rowBegin; y < rowEnd; ++y) {
        for (int x = 0; x < image.width; ++x) {
            Colour sum{0, 0, 0};
            for (int sy = 0; sy < kGrid; ++sy) {
                for (int sx = 0; sx < kGrid; ++sx) {
                    const Colour c =
                        sampleFace(face, nx, ny, x + (sx + 0.5) / kGrid, y + (sy + 0.5) / kGrid);
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                }
            }
            constexpr double kScale = 1.0 / (kGrid * kGrid);
            setPixel(image, x, y, sum.r * kScale, sum.g * kScale, sum.b * kScale);
        }
    }
}
