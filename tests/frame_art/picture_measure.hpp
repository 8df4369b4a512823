#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Measuring frame pictures: colour classes, connected regions, disc outlines and profiles along
// a line. Works on any 8-bit RGB buffer, rows top to bottom, so it serves decoded JPEGs and
// rendered PPMs alike. Pixel (x, y) covers [x, x + 1) x [y, y + 1).

struct RgbView {
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> rgb;  // width * height * 3 bytes
};

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

using ColourClass = std::function<bool(Rgb)>;

// The colour classes of the frames, wide enough for JPEG's blurred and subsampled colours.
bool isYellow(Rgb c);      // the markers
bool isRed(Rgb c);         // section faces
bool isGreen(Rgb c);       // the olive sleeve, lit or shaded
bool isTan(Rgb c);         // the inner body and the disc, lit or shaded
bool isSteel(Rgb c);       // the camshaft: grey, lit or shaded, up to its white highlights
bool isDark(Rgb c);        // background, bands and slots
bool isForeground(Rgb c);  // anything clearly brighter than the black background

// Colour of pixel (x, y); the position must lie inside the picture.
Rgb pixelAt(const RgbView& view, int x, int y);

// Number of pixels in the class.
int countPixels(const RgbView& view, const ColourClass& inClass);

// Inclusive pixel bounds.
struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A 4-connected region of one colour class.
struct Region {
    Box box;
    int pixels = 0;
    double centroidX = 0.0;  // pixel centres, so a lone pixel (x, y) has centroid x + 0.5
    double centroidY = 0.0;
    double axisDeg = 0.0;  // direction of the longest extent, 0..180, clockwise from +x
};

// Regions of the class with at least `minPixels` pixels, ordered by their left edge; pixels
// for which `within` is false are left out (pass nullptr to take the whole picture).
std::vector<Region> findRegions(const RgbView& view, const ColourClass& inClass, int minPixels,
                                const std::function<bool(int x, int y)>& within = nullptr);

// Outline of the one disc in the picture, from the extreme foreground pixels that belong to
// the largest foreground region.
struct DiscMeasure {
    double centreX = 0.0;  // pixel index of the centre, as (left + right) / 2
    double centreY = 0.0;
    int width = 0;  // pixels across, left to right inclusive
    int height = 0;
};
DiscMeasure measureDisc(const RgbView& view);

// Stretch of a line where the class holds, as distances from the line's origin, in pixels.
struct LineRun {
    double from = 0.0;
    double to = 0.0;
};

// Steps along origin + t * direction (unit vector) for t from `t0` to `t1` in steps of 1/4
// pixel and returns the runs of the class, each at least `minLength` long.
std::vector<LineRun> runsAlong(const RgbView& view, double originX, double originY, double dirX,
                               double dirY, double t0, double t1, const ColourClass& inClass,
                               double minLength);

// Number of pixels whose channels differ by more than `threshold` in at least one channel.
int countDifferingPixels(const RgbView& a, const RgbView& b, int threshold);

// Number of pixels whose channel differences, taken as magnitudes and added, exceed `threshold`.
int countChangedPixels(const RgbView& a, const RgbView& b, int threshold);
