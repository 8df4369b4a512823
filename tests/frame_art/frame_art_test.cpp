// Measures the frames the program carries: each one decoded from its JPEG in the embedded
// window description, as the player shows it, and checked against the frame table.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "description/embedded_window_description.hpp"
#include "description/window_description.hpp"
#include "frame_support/jpeg_decoder.hpp"
#include "picture_measure.hpp"
#include "scene.hpp"
#include "sequence/frame_sequence.hpp"

namespace {

struct DecodedFrames {
    std::array<std::span<const std::uint8_t>, kFrameCount> jpegs;
    std::vector<Picture> pictures;
    std::string error;
};

// Decoding all 28 takes a moment, so every test shares one copy.
const DecodedFrames& decodedFrames() {
    static const DecodedFrames frames = [] {
        DecodedFrames d;
        const std::optional<WindowDescription> description =
            readWindowDescription(embeddedWindowDescription(), d.error);
        if (!description) {
            return d;
        }
        d.jpegs = description->frames;
        for (int i = 0; i < kFrameCount; ++i) {
            std::optional<Picture> picture =
                decodeJpeg(d.jpegs[static_cast<std::size_t>(i)], d.error);
            if (!picture) {
                d.error = "frame " + std::to_string(i) + ": " + d.error;
                d.pictures.clear();
                return d;
            }
            d.pictures.push_back(std::move(*picture));
        }
        return d;
    }();
    return frames;
}

class FrameArt : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(decodedFrames().pictures.size(), static_cast<std::size_t>(kFrameCount))
            << decodedFrames().error;
        for (const Picture& p : decodedFrames().pictures) {
            ASSERT_EQ(p.width, 640);
            ASSERT_EQ(p.height, 480);
        }
    }

    static RgbView frame(int i) {
        const Picture& p = decodedFrames().pictures[static_cast<std::size_t>(i)];
        return {p.width, p.height, p.rgb};
    }
};

// Band edges and marker boxes are inclusive pixel columns and rows, as in the frame table.
struct MarkerCase {
    int frame;
    int top;
};

TEST_F(FrameArt, MarkersSitWhereTheTablePutsThem) {
    constexpr std::array<MarkerCase, 9> kCases = {{{18, 49},
                                                   {19, 93},
                                                   {20, 136},
                                                   {21, 179},
                                                   {22, 222},
                                                   {23, 266},
                                                   {24, 309},
                                                   {25, 352},
                                                   {26, 395}}};
    constexpr int kTolerance = 2;
    for (const MarkerCase& c : kCases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        const std::vector<Region> markers = findRegions(frame(c.frame), isYellow, 30);
        ASSERT_EQ(markers.size(), 2u);
        constexpr std::array<int, 2> kLeft = {180, 396};
        for (std::size_t m = 0; m < 2; ++m) {
            const Box& b = markers[m].box;
            EXPECT_NEAR(b.left, kLeft[m], kTolerance);
            EXPECT_NEAR(b.right, kLeft[m] + 70, kTolerance);
            EXPECT_NEAR(b.top, c.top, kTolerance);
            EXPECT_NEAR(b.bottom, c.top + 18, kTolerance);
        }
    }
}

TEST_F(FrameArt, OnlyTheMarkerFramesHaveMarkers) {
    for (int f = 0; f < kFrameCount; ++f) {
        if (f >= 18 && f <= 26) {
            continue;
        }
        EXPECT_TRUE(findRegions(frame(f), isYellow, 30).empty()) << "frame " << f;
    }
}

// "As 17, plus the two markers": away from the markers' JPEG blocks nothing else may change.
TEST_F(FrameArt, MarkerFramesAreFrame17WithMarkersAdded) {
    const RgbView plain = frame(17);
    for (int f = 18; f <= 26; ++f) {
        const RgbView marked = frame(f);
        const std::vector<Region> markers = findRegions(marked, isYellow, 30);
        ASSERT_EQ(markers.size(), 2u) << "frame " << f;
        // Two 16-pixel blocks of margin cover the chroma blocks and their smoothing.
        constexpr int kMargin = 33;
        int changed = 0;
        for (int y = 0; y < plain.height; ++y) {
            for (int x = 0; x < plain.width; ++x) {
                const bool nearMarker =
                    std::any_of(markers.begin(), markers.end(), [x, y](const Region& m) {
                        return x >= m.box.left - kMargin && x <= m.box.right + kMargin &&
                               y >= m.box.top - kMargin && y <= m.box.bottom + kMargin;
                    });
                if (nearMarker) {
                    continue;
                }
                const Rgb a = pixelAt(plain, x, y);
                const Rgb b = pixelAt(marked, x, y);
                changed +=
                    (std::abs(a.r - b.r) > 8 || std::abs(a.g - b.g) > 8 || std::abs(a.b - b.b) > 8)
                        ? 1
                        : 0;
            }
        }
        EXPECT_EQ(changed, 0) << "frame " << f;
    }
}

struct DiscCase {
    int frame;
    double centreX;
    double centreY;
    int diameter;
};

TEST_F(FrameArt, FaceViewDiscsHaveTheirSizeAndCentre) {
    constexpr std::array<DiscCase, 4> kCases = {
        {{15, 322, 226, 335}, {16, 323, 236, 461}, {17, 323, 236, 461}, {27, 323, 236, 461}}};
    constexpr double kTolerance = 3.0;
    for (const DiscCase& c : kCases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        const DiscMeasure disc = measureDisc(frame(c.frame));
        EXPECT_NEAR(disc.centreX, c.centreX, kTolerance);
        EXPECT_NEAR(disc.centreY, c.centreY, kTolerance);
        EXPECT_NEAR(disc.width, c.diameter, kTolerance);
        EXPECT_NEAR(disc.height, c.diameter, kTolerance);
    }
}

bool isRimBrown(Rgb c) { return c.r > 70 && c.r > c.g + 25 && c.g > c.b + 15; }

TEST_F(FrameArt, FaceViewRimIsThinAndBrown) {
    struct RimCase {
        int frame;
        double width;
    };
    constexpr std::array<RimCase, 2> kCases = {{{15, 5.0}, {16, 7.0}}};
    for (const RimCase& c : kCases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        const RgbView view = frame(c.frame);
        const DiscMeasure disc = measureDisc(view);
        const double row = std::floor(disc.centreY) + 0.5;
        // Both ends of the middle row, and both ends of the middle column.
        const std::vector<LineRun> across = runsAlong(view, 0, row, 1, 0, 0, 639, isRimBrown, 1);
        const double column = std::floor(disc.centreX) + 0.5;
        const std::vector<LineRun> down = runsAlong(view, column, 0, 0, 1, 0, 479, isRimBrown, 1);
        ASSERT_EQ(across.size(), 2u);
        ASSERT_EQ(down.size(), 2u);
        for (const LineRun& r : {across[0], across[1], down[0], down[1]}) {
            EXPECT_NEAR(r.to - r.from, c.width, 2.0);
        }
    }
}

struct BandCase {
    int frame;
    std::array<int, 4> edges;  // first and last column of the left band, then of the right
};

TEST_F(FrameArt, UprightBandsSpanTheirColumns) {
    constexpr std::array<BandCase, 2> kCases = {
        {{15, {217, 270, 374, 427}}, {16, {178, 252, 394, 468}}}};
    for (const BandCase& c : kCases) {
        const RgbView view = frame(c.frame);
        const DiscMeasure disc = measureDisc(view);
        const double inner = disc.width / 2.0 - 12.0;  // inside the rim
        // Rows above, through and below the centre: upright bands give the same columns.
        for (const double dy : {-0.6 * inner, 0.0, 0.6 * inner}) {
            SCOPED_TRACE("frame " + std::to_string(c.frame) + ", row offset " + std::to_string(dy));
            const double row = std::floor(disc.centreY + dy) + 0.5;
            const double half = std::sqrt(inner * inner - dy * dy);
            const std::vector<LineRun> bands =
                runsAlong(view, disc.centreX + 0.5 - half, row, 1, 0, 0, 2 * half, isDark, 10);
            ASSERT_EQ(bands.size(), 2u);
            const double x0 = disc.centreX + 0.5 - half;
            EXPECT_NEAR(x0 + bands[0].from, c.edges[0], 3.0);
            EXPECT_NEAR(x0 + bands[0].to - 1, c.edges[1], 3.0);
            EXPECT_NEAR(x0 + bands[1].from, c.edges[2], 3.0);
            EXPECT_NEAR(x0 + bands[1].to - 1, c.edges[3], 3.0);
        }
    }
}

// Frame 17 (and its repeat, 27): the bands of frame 16 turned about the disc's centre until
// they fall 40 degrees from upper left to lower right.
TEST_F(FrameArt, TurnedBandsFallFortyDegrees) {
    for (const int f : {17, 27}) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const RgbView view = frame(f);
        const DiscMeasure disc = measureDisc(view);
        const double cx = disc.centreX + 0.5;
        const double cy = disc.centreY + 0.5;
        const double inner = disc.width / 2.0 - 12.0;
        const std::vector<Region> bands = findRegions(view, isDark, 2000, [&](int x, int y) {
            return std::hypot(x + 0.5 - cx, y + 0.5 - cy) < inner;
        });
        ASSERT_EQ(bands.size(), 2u);
        for (const Region& band : bands) {
            EXPECT_NEAR(band.axisDeg, 40.0, 3.0);
        }
        // Across the bands through the centre they sit where the upright bands of frame 16
        // sat across the disc: 70.5 to 145.5 pixels either side.
        const double slope = 40.0 * 3.14159265358979323846 / 180.0;
        const std::vector<LineRun> across =
            runsAlong(view, cx, cy, std::sin(slope), -std::cos(slope), -inner, inner, isDark, 10);
        ASSERT_EQ(across.size(), 2u);
        EXPECT_NEAR(across[0].from, -145.5, 3.0);
        EXPECT_NEAR(across[0].to, -70.5, 3.0);
        EXPECT_NEAR(across[1].from, 70.5, 3.0);
        EXPECT_NEAR(across[1].to, 145.5, 3.0);
    }
}

// From beneath, the slots in the tan end face: near horizontal in 7, near upright from 8 on,
// and upright end on in 13 and 14, leading into the upright bands of the face view.
TEST_F(FrameArt, SlotsSeenFromBeneathTurnAsTheTableSays) {
    struct SlotCase {
        int frame;
        double axisDeg;
        double tolerance;
    };
    constexpr std::array<SlotCase, 8> kCases = {{{7, 0, 12},
                                                 {8, 90, 12},
                                                 {9, 90, 12},
                                                 {10, 90, 12},
                                                 {11, 90, 12},
                                                 {12, 90, 12},
                                                 {13, 90, 3},
                                                 {14, 90, 3}}};
    for (const SlotCase& c : kCases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        const RgbView view = frame(c.frame);
        // The slots cut the face into pieces; together they outline it.
        const std::vector<Region> tan = findRegions(view, isTan, 2000);
        ASSERT_FALSE(tan.empty());
        Box face = tan[0].box;
        for (const Region& piece : tan) {
            face = {std::min(face.left, piece.box.left), std::min(face.top, piece.box.top),
                    std::max(face.right, piece.box.right), std::max(face.bottom, piece.box.bottom)};
        }
        // Well inside the outline, so the slots stay apart from the dark ring around the face.
        const double radius = 0.4 * std::min(face.right - face.left, face.bottom - face.top);
        const double cx = (face.left + face.right + 1) / 2.0;
        const double cy = (face.top + face.bottom + 1) / 2.0;
        const std::vector<Region> slots = findRegions(view, isDark, 300, [&](int x, int y) {
            return std::hypot(x + 0.5 - cx, y + 0.5 - cy) < radius;
        });
        // Two slots; in 7 the section's edge may split one of them.
        ASSERT_GE(slots.size(), 2u);
        for (const Region& slot : slots) {
            const double off = std::fmod(std::abs(slot.axisDeg - c.axisDeg) + 90.0, 180.0) - 90.0;
            EXPECT_LE(std::abs(off), c.tolerance) << "slot axis " << slot.axisDeg;
        }
    }
}

TEST_F(FrameArt, SectionFacesAreRedFromFrame1To5) {
    struct RedCase {
        int frame;
        bool red;
    };
    constexpr std::array<RedCase, 6> kCases = {
        {{0, false}, {1, true}, {2, true}, {3, true}, {4, true}, {5, true}}};
    for (const RedCase& c : kCases) {
        const int red = countPixels(frame(c.frame), isRed);
        if (c.red) {
            EXPECT_GE(red, 1500) << "frame " << c.frame;
        } else {
            EXPECT_EQ(red, 0) << "frame " << c.frame;
        }
    }
}

// The olive sleeve is in every 3-D frame up to 13; from 14 on it is gone.
TEST_F(FrameArt, GreenSleeveLeavesAfterFrame13) {
    for (int f = 0; f < kFrameCount; ++f) {
        const int green = countPixels(frame(f), isGreen);
        if (f <= 13) {
            EXPECT_GE(green, 3000) << "frame " << f;
        } else {
            EXPECT_EQ(green, 0) << "frame " << f;
        }
    }
}

TEST_F(FrameArt, NoTwoFramesBefore27AreAlike) {
    // Enough clearly changed pixels that the difference shows, not just JPEG noise.
    constexpr int kMinChanged = 300;
    int fewest = 640 * 480;
    for (int i = 0; i < 27; ++i) {
        for (int j = i + 1; j < 27; ++j) {
            const int changed = countDifferingPixels(frame(i), frame(j), 40);
            fewest = std::min(fewest, changed);
            EXPECT_GE(changed, kMinChanged) << "frames " << i << " and " << j;
        }
    }
    RecordProperty("fewest_changed_pixels", fewest);
}

// From beneath the cams turn while nothing else moves: each step from 8 to 12 must change a good
// part of the picture, not a sliver along the lobes' edges.
TEST_F(FrameArt, CamTurnShowsInEveryStepFrom8To12) {
    constexpr int kMinChanged = 4000;
    for (int f = 8; f < 12; ++f) {
        const int changed = countChangedPixels(frame(f), frame(f + 1), 30);
        EXPECT_GE(changed, kMinChanged) << "frames " << f << " and " << f + 1;
        RecordProperty("changed_" + std::to_string(f) + "_" + std::to_string(f + 1), changed);
    }
}

// Where the camera of `frame` puts a world point, in pixels; `scale` gives pixels per world unit
// at that point's depth.
struct Projected {
    double x;
    double y;
    double scale;
};

Projected project(int frame, Vec3 point) {
    const Camera c = cameraForFrame(frame);
    const Vec3 d = point - c.eye;
    const double depth = dot(d, c.forward);
    const double perUnit = 240.0 / (depth * c.halfHeight);
    return {c.centreX + dot(d, c.right) * perUnit, c.centreY - dot(d, c.up) * perUnit, perUnit};
}

// The cams turn in 8 to 12, so they must be seen there: steel shows around the place where the
// camera puts the lobe pair, not just the shaft beside the lifter and a few glints between the
// section faces.
TEST_F(FrameArt, LobesShowFromBeneathWhileTheyTurn) {
    // The lobes' middle on the shaft's axis, and a reach just past their noses.
    const Vec3 lobeCentre{0.0, 0.595, 0.0};
    constexpr double kReach = 0.75;
    constexpr int kMinSteel = 6000;
    for (int f = 8; f <= 12; ++f) {
        const Projected centre = project(f, lobeCentre);
        const double radius = kReach * centre.scale;
        const RgbView view = frame(f);
        int steel = 0;
        for (int y = 0; y < view.height; ++y) {
            for (int x = 0; x < view.width; ++x) {
                if (std::hypot(x + 0.5 - centre.x, y + 0.5 - centre.y) < radius &&
                    isSteel(pixelAt(view, x, y))) {
                    ++steel;
                }
            }
        }
        EXPECT_GE(steel, kMinSteel) << "frame " << f;
        RecordProperty("lobe_steel_" + std::to_string(f), steel);
    }
}

// Bounds of everything brighter than the background that comes in pieces of some size: the
// slots cut frame 14's end face into three, the bands leave frame 15's disc whole.
Box foregroundBounds(const RgbView& view) {
    const std::vector<Region> pieces = findRegions(view, isForeground, 500);
    Box all{view.width, view.height, -1, -1};
    for (const Region& piece : pieces) {
        all = {std::min(all.left, piece.box.left), std::min(all.top, piece.box.top),
               std::max(all.right, piece.box.right), std::max(all.bottom, piece.box.bottom)};
    }
    return all;
}

// The 3-D sequence hands over to the face view: the tan body end on in 14 covers the place and
// size of the disc in 15.
TEST_F(FrameArt, Frame14BodySitsWhereFrame15DiscWillBe) {
    const Box body = foregroundBounds(frame(14));
    const Box disc = foregroundBounds(frame(15));
    ASSERT_GE(body.right, body.left);
    ASSERT_GE(disc.right, disc.left);
    // The disc measured this way is the one the face-view test measures.
    const DiscMeasure measured = measureDisc(frame(15));
    EXPECT_EQ(disc.right - disc.left + 1, measured.width);
    EXPECT_EQ(disc.bottom - disc.top + 1, measured.height);
    EXPECT_GE(countPixels(frame(14), isTan), 40000);
    EXPECT_NEAR((body.left + body.right) / 2.0, (disc.left + disc.right) / 2.0, 4.0);
    EXPECT_NEAR((body.top + body.bottom) / 2.0, (disc.top + disc.bottom) / 2.0, 4.0);
    EXPECT_NEAR(body.right - body.left, disc.right - disc.left, 10);
    EXPECT_NEAR(body.bottom - body.top, disc.bottom - disc.top, 10);
    RecordProperty("body_centre_x", (body.left + body.right) / 2);
    RecordProperty("body_centre_y", (body.top + body.bottom) / 2);
    RecordProperty("body_width", body.right - body.left + 1);
    RecordProperty("body_height", body.bottom - body.top + 1);
}

TEST_F(FrameArt, Frame27IsFrame17) {
    const auto& jpegs = decodedFrames().jpegs;
    EXPECT_TRUE(std::equal(jpegs[17].begin(), jpegs[17].end(), jpegs[27].begin(), jpegs[27].end()));
    EXPECT_EQ(countDifferingPixels(frame(17), frame(27), 0), 0);
}

}  // namespace
