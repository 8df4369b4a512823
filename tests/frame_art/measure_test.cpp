// The measuring helpers on pictures drawn here with known geometry, so a wrong measurement
// cannot hide a wrong frame.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "picture_measure.hpp"
#include "ppm.hpp"

namespace {

// Draws simple shapes on black pictures and checks that the measuring helpers return the boxes,
// axes, diameters, runs and pixel counts that follow from the shapes' own coordinates. The colour
// test comes first because the others find their shapes through predicates such as isYellow,
// isForeground and isDark. Later shapes overwrite earlier ones, so each test paints its background
// first. Two coordinate systems meet here: boxes name whole pixels, while painting, centroids and
// lines use continuous positions in which pixel n spans n to n + 1.
constexpr double kPi = 3.14159265358979323846;

// A picture to draw on, black at first, so unpainted pixels count as dark and lie outside any
// isForeground region. Copying a Canvas copies its Picture, which the change-counting test uses to
// get two equal backgrounds.
struct Canvas {
    Picture image;

    Canvas(int w, int h) : image(makeBlackPicture(w, h)) {}

    RgbView view() const { return {image.width, image.height, image.rgb}; }

    // Paints every pixel whose centre passes `inside`.
    void paint(const std::function<bool(double x, double y)>& inside, Rgb c) {
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                if (inside(x + 0.5, y + 0.5)) {
                    std::uint8_t* p = image.pixel(x, y);
                    p[0] = static_cast<std::uint8_t>(c.r);
                    p[1] = static_cast<std::uint8_t>(c.g);
                    p[2] = static_cast<std::uint8_t>(c.b);
                }
            }
        }
    }

    // Both corners are inclusive pixel indices. With left 5 and right 75 the centres 5.5 to 75.5
    // pass the test, which gives 71 columns.
    void box(int left, int top, int right, int bottom, Rgb c) {
        paint([=](double x,
                  double y) { return x > left && x < right + 1 && y > top && y < bottom + 1; },
              c);
    }
};

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kYellow{255, 230, 20};
constexpr Rgb kBrown{140, 82, 33};

// The flags are independent rather than a choice of one: shaded olive is both green and dark, and
// the brown rim has no flag set at all. In the table they follow the colour in the order declared
// here.
struct ColourCase {
    const char* name;
    Rgb colour;
    bool yellow;
    bool red;
    bool green;
    bool tan;
    bool steel;
    bool dark;
};

// The colours the frames are made of, lit and shaded, and what each must count as.
TEST(ColourClasses, SortTheFrameColours) {
    constexpr std::array<ColourCase, 14> kCases = {{
        {"marker yellow", {255, 230, 20}, true, false, false, false, false, false},
        {"white face", {255, 255, 255}, false, false, false, false, true, false},
        {"brown rim", {140, 82, 33}, false, false, false, false, false, false},
        {"lit tan", {240, 200, 140}, false, false, false, true, false, false},
        {"shaded tan", {110, 90, 60}, false, false, false, true, false, false},
        {"lit olive", {120, 130, 40}, false, false, true, false, false, false},
        {"shaded olive", {45, 52, 14}, false, false, true, false, false, true},
        {"lit red", {215, 30, 20}, false, true, false, false, false, false},
        {"shaded red", {110, 12, 8}, false, true, false, false, false, true},
        {"steel", {150, 152, 160}, false, false, false, false, true, false},
        {"shaded steel", {62, 64, 70}, false, false, false, false, true, false},
        {"steel in shadow", {40, 41, 44}, false, false, false, false, false, true},
        {"black", {0, 0, 0}, false, false, false, false, false, true},
        {"slot", {8, 8, 8}, false, false, false, false, false, true},
    }};
    for (const ColourCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isYellow(c.colour), c.yellow);
        EXPECT_EQ(isRed(c.colour), c.red);
        EXPECT_EQ(isGreen(c.colour), c.green);
        EXPECT_EQ(isTan(c.colour), c.tan);
        EXPECT_EQ(isSteel(c.colour), c.steel);
        EXPECT_EQ(isDark(c.colour), c.dark);
        // Foreground has no column of its own because it must be the exact opposite of dark, even
        // for colours that also belong to a hue class.
        EXPECT_EQ(isForeground(c.colour), !c.dark);
    }
}

TEST(FindRegions, GivesBoxesAndPixelCountsLeftToRight) {
    Canvas canvas(200, 100);
    canvas.box(120, 10, 190, 28, kYellow);
    canvas.box(5, 60, 75, 78, kYellow);
    canvas.box(90, 40, 91, 41, kYellow);  // too small to count as a marker
    const std::vector<Region> regions = findRegions(canvas.view(), isYellow, 10);
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].box.left, 5);
    EXPECT_EQ(regions[0].box.top, 60);
    EXPECT_EQ(regions[0].box.right, 75);
    EXPECT_EQ(regions[0].box.bottom, 78);
    // The sides are inclusive, so 5 to 75 and 60 to 78 give 71 by 19 pixels. This region comes
    // first although it was painted second, since the order goes by position from the left.
    EXPECT_EQ(regions[0].pixels, 71 * 19);
    EXPECT_EQ(regions[1].box.left, 120);
    // The centroid is measured at pixel centres: columns 120 to 190 average 155, plus half a
    // pixel. The box edges above stay whole indices.
    EXPECT_DOUBLE_EQ(regions[1].centroidX, 155.5);
    EXPECT_DOUBLE_EQ(regions[1].centroidY, 19.5);
}

TEST(FindRegions, KeepsOnlyPixelsWithinTheMask) {
    Canvas canvas(100, 100);
    canvas.box(0, 0, 99, 99, kWhite);
    // The whole canvas is one white square, so only the mask's gap at columns 30 to 69 can split
    // it in two.
    const std::vector<Region> regions = findRegions(
        canvas.view(), isForeground, 1, [](int x, int /*y*/) { return x < 30 || x >= 70; });
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].box.right, 29);
    EXPECT_EQ(regions[1].box.left, 70);
}

TEST(FindRegions, AxisFollowsALongBarAtAnyTurn) {
    for (const double angle : {0.0, 25.0, 40.0, 90.0, 140.0}) {
        SCOPED_TRACE(angle);
        Canvas canvas(300, 300);
        // Rows grow downwards, so a positive angle falls from left to right. The bar is 240 long
        // and 30 wide about (150, 150), and fits the canvas at each of these angles.
        const double ux = std::cos(angle * kPi / 180.0);
        const double uy = std::sin(angle * kPi / 180.0);
        canvas.paint(
            [=](double x, double y) {
                const double along = (x - 150) * ux + (y - 150) * uy;
                const double across = -(x - 150) * uy + (y - 150) * ux;
                return std::abs(along) < 120 && std::abs(across) < 15;
            },
            kWhite);
        const std::vector<Region> regions = findRegions(canvas.view(), isForeground, 100);
        ASSERT_EQ(regions.size(), 1u);
        // 0 and 180 are the same direction.
        const double off = std::fmod(std::abs(regions[0].axisDeg - angle) + 90.0, 180.0) - 90.0;
        // The folding above maps a difference near 180 to one near 0: 179.8 + 90 leaves 89.8 after
        // the modulo, so off is -0.2. An error of 90 degrees becomes -90 and still fails.
        EXPECT_NEAR(off, 0.0, 0.5);
    }
}

TEST(MeasureDisc, FindsCentreAndDiameterOfTheLargestShape) {
    struct DiscCase {
        double cx;
        double cy;
        double radius;
        double centreX;
        double centreY;
        int diameter;
    };
    // Pixel centres within the radius: a disc centred on pixel 300's middle spans 2r + 1 px.
    constexpr std::array<DiscCase, 2> kCases = {{
        {300.5, 200.5, 100.2, 300.0, 200.0, 201},
        {323.0, 236.0, 230.5, 322.5, 235.5, 460},
    }};
    for (const DiscCase& c : kCases) {
        Canvas canvas(640, 480);
        canvas.paint([&](double x, double y) { return std::hypot(x - c.cx, y - c.cy) < c.radius; },
                     kBrown);
        // Painted second, over the brown, so a rim 7 pixels wide remains. Both colours are
        // foreground, and the diameter has to include the rim.
        canvas.paint(
            [&](double x, double y) { return std::hypot(x - c.cx, y - c.cy) < c.radius - 7; },
            kWhite);
        canvas.box(2, 2, 8, 8, kWhite);  // a speck elsewhere must not widen the outline
        const DiscMeasure disc = measureDisc(canvas.view());
        // The disc's centre is given in pixel indices, half a pixel less than the painted
        // position. In the second case columns 93 to 552 are covered, which makes 460 columns with
        // their middle at 322.5.
        EXPECT_DOUBLE_EQ(disc.centreX, c.centreX);
        EXPECT_DOUBLE_EQ(disc.centreY, c.centreY);
        EXPECT_EQ(disc.width, c.diameter);
        EXPECT_EQ(disc.height, c.diameter);
    }
}

TEST(RunsAlong, ReportsRunsAsDistancesFromTheOrigin) {
    Canvas canvas(100, 20);
    canvas.box(0, 0, 99, 19, kWhite);
    canvas.box(20, 0, 29, 19, Rgb{0, 0, 0});
    canvas.box(60, 0, 61, 19, Rgb{0, 0, 0});  // shorter than the minimum length
    canvas.box(80, 0, 99, 19, Rgb{0, 0, 0});  // reaches the end of the line
    const std::vector<LineRun> runs =
        runsAlong(canvas.view(), 10.0, 10.5, 1, 0, 0, 89.75, isDark, 3);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_DOUBLE_EQ(runs[0].from, 10.0);
    // The line starts at x = 10, so the black columns 20 to 29 lie 10 to 20 along it. The end is
    // the far edge of the last pixel, which is why a caller wanting the last column subtracts 1.
    EXPECT_DOUBLE_EQ(runs[0].to, 20.0);
    EXPECT_DOUBLE_EQ(runs[1].from, 70.0);
    // A run still open when the line stops is closed at the line's own end, here x = 99.75, and
    // not at the pixel's edge.
    EXPECT_DOUBLE_EQ(runs[1].to, 89.75);
}

TEST(RunsAlong, FollowsASlantedLine) {
    Canvas canvas(100, 100);
    canvas.box(0, 0, 99, 99, kWhite);
    canvas.paint([](double x, double y) { return x + y > 120 && x + y < 140; }, Rgb{0, 0, 0});
    // The direction has unit length, so distances along the line are in pixels. From (50, 50) the
    // sum x + y starts at 100 and must grow by 20 to enter the band.
    const double d = std::sqrt(0.5);
    const std::vector<LineRun> runs = runsAlong(canvas.view(), 50, 50, d, d, -40, 40, isDark, 3);
    ASSERT_EQ(runs.size(), 1u);
    // x + y grows by sqrt(2) a unit step, so the band 120..140 lies 10..20 units out times sqrt(2).
    EXPECT_NEAR(runs[0].from, 10.0 * std::sqrt(2.0), 1.0);
    // The tolerance of one pixel allows for the band's stepped edge, as whole pixels are painted.
    EXPECT_NEAR(runs[0].to, 20.0 * std::sqrt(2.0), 1.0);
}

TEST(CountDifferingPixels, CountsOnlyChangesAboveTheThreshold) {
    Canvas a(50, 50);
    Canvas b(50, 50);
    b.box(0, 0, 9, 9, Rgb{30, 0, 0});
    b.box(20, 20, 24, 24, Rgb{0, 0, 90});
    // The 100 pixels that differ by 30 stay below the threshold, leaving the 5 by 5 square that
    // differs by 90.
    EXPECT_EQ(countDifferingPixels(a.view(), b.view(), 40), 25);
    EXPECT_EQ(countDifferingPixels(a.view(), b.view(), 0), 125);
    // A threshold of 0 still needs a real difference, so a picture compared with itself counts
    // nothing.
    EXPECT_EQ(countDifferingPixels(a.view(), a.view(), 0), 0);
}

// Magnitudes are added over the channels, so a change spread over all three counts as much as
// the same amount in one.
TEST(CountChangedPixels, AddsTheChannelsBeforeTheThreshold) {
    struct ChangeCase {
        const char* name;
        Rgb from;
        Rgb to;
        bool counted;
    };
    constexpr std::array<ChangeCase, 6> kCases = {{
        {"one channel, above", {0, 0, 0}, {0, 31, 0}, true},
        {"one channel, at the threshold", {0, 0, 0}, {0, 0, 30}, false},
        {"three channels of 11", {0, 0, 0}, {11, 11, 11}, true},
        {"three channels of 10", {0, 0, 0}, {10, 10, 10}, false},
        {"up and down do not cancel", {100, 100, 100}, {120, 80, 100}, true},
        {"unchanged", {100, 100, 100}, {100, 100, 100}, false},
    }};
    for (const ChangeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Canvas a(40, 30);
        a.box(0, 0, 39, 29, c.from);
        Canvas b = a;
        b.box(5, 5, 14, 9, c.to);  // 50 pixels
        EXPECT_EQ(countChangedPixels(a.view(), b.view(), 30), c.counted ? 50 : 0);
        // Swapping the pictures must give the same count, since the size of a change matters and
        // not its direction.
        EXPECT_EQ(countChangedPixels(b.view(), a.view(), 30), c.counted ? 50 : 0);
    }
}

}  // namespace
