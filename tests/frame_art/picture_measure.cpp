/*
 * Turns an RGB buffer into numbers: integer tests sort pixels into colour classes, and most
 * measurements take such a test as a parameter. Pixels are read through pixelAt, which alone knows
 * the layout of the buffer. findRegions flood-fills connected pixels and sums their moments, and
 * measureDisc builds on it with isForeground. runsAlong samples a line instead of the whole area,
 * while two pictures are compared in one shared loop that is handed the test. No state is kept
 * between calls.
 */
#include "picture_measure.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The weights add up to 1000, so channels of 0..255 give 0..255, rounded down. Grey 60 gives
// exactly 60, which isForeground takes and isDark leaves.
int luma(Rgb c) { return (299 * c.r + 587 * c.g + 114 * c.b) / 1000; }

}  // namespace

bool isYellow(Rgb c) { return c.r > 180 && c.g > 150 && c.b < 110 && c.r - c.b > 110; }

bool isRed(Rgb c) { return c.r > 90 && c.r > 2 * c.g + 20 && c.r > 2 * c.b + 20; }

bool isGreen(Rgb c) { return c.g > 40 && c.g > c.r + 6 && c.g > c.b + 30 && c.r < 200; }

// The ratios are cross-multiplied to stay in integers. At r = 200, green must be 121..191 and blue
// at least 61; isRed would want green below 90, so no colour is in both classes.
bool isTan(Rgb c) {
    return c.r > 90 && c.r > c.g + 8 && c.g > c.b + 15 && 10 * c.g > 6 * c.r && 10 * c.b > 3 * c.r;
}

// Blue may trail red by at most 10, while isTan needs a gap of more than 23, so a warm grey cannot
// be both.
bool isSteel(Rgb c) {
    return luma(c) >= 60 && std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) <= 30 &&
           c.b + 10 >= c.r;
}

bool isDark(Rgb c) { return luma(c) < 60; }

bool isForeground(Rgb c) { return luma(c) >= 60; }

Rgb pixelAt(const RgbView& view, int x, int y) {
    assert(x >= 0 && x < view.width && y >= 0 && y < view.height);
    // Widened before multiplying, so a large picture does not overflow int. In a picture 5 wide,
    // (2, 1) starts at (1 * 5 + 2) * 3 = 21.
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(view.width) +
                            static_cast<std::size_t>(x)) *
                           3;
    return {view.rgb[at], view.rgb[at + 1], view.rgb[at + 2]};
}

int countPixels(const RgbView& view, const ColourClass& inClass) {
    int count = 0;
    for (int y = 0; y < view.height; ++y) {
        for (int x = 0; x < view.width; ++x) {
            count += inClass(pixelAt(view, x, y)) ? 1 : 0;
        }
    }
    return count;
}

std::vector<Region> findRegions(const RgbView& view, const ColourClass& inClass, int minPixels,
                                const std::function<bool(int x, int y)>& within) {
    const int w = view.width;
    const int h = view.height;
    std::vector<char> member(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // `within` is asked first, so the class is not tested outside it; an empty function
            // admits the whole picture.
            member[static_cast<std::size_t>(y * w + x)] =
                (!within || within(x, y)) && inClass(pixelAt(view, x, y));
        }
    }
    std::vector<Region> regions;
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
        if (!member[static_cast<std::size_t>(start)]) {
            continue;
        }
        // Flood fill, gathering the moments for centroid and orientation on the way.
        Box box{w, h, -1, -1};
        double n = 0;
        double sx = 0;
        double sy = 0;
        double sxx = 0;
        double syy = 0;
        double sxy = 0;
        member[static_cast<std::size_t>(start)] = 0;
        stack.assign(1, start);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % w;
            const int y = at / w;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                   std::max(box.bottom, y)};
            const double cx = x + 0.5;
            const double cy = y + 0.5;
            n += 1;
            sx += cx;
            sy += cy;
            sxx += cx * cx;
            syy += cy * cy;
            sxy += cx * cy;
            const int neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& nb : neighbours) {
                if (nb[0] < 0 || nb[0] >= w || nb[1] < 0 || nb[1] >= h) {
                    continue;
                }
                const int next = nb[1] * w + nb[0];
                if (member[static_cast<std::size_t>(next)]) {
                    // Cleared on pushing, not on popping: otherwise two neighbours could push the
                    // same pixel and it would be counted twice.
                    member[static_cast<std::size_t>(next)] = 0;
                    stack.push_back(next);
                }
            }
        }
        if (n < minPixels) {
            continue;
        }
        Region region;
        region.box = box;
        region.pixels = static_cast<int>(n);
        region.centroidX = sx / n;
        region.centroidY = sy / n;
        const double vxx = sxx / n - region.centroidX * region.centroidX;
        const double vyy = syy / n - region.centroidY * region.centroidY;
        const double vxy = sxy / n - region.centroidX * region.centroidY;
        // The main axis comes from the covariances; y grows downwards, hence clockwise. Pixels (0,
        // 0) and (0, 1) give vxx = 0, vyy = 0.25 and vxy = 0: atan2(0, -0.25) is 180 degrees,
        // halved to 90. A lone pixel gives 0.
        double angle = 0.5 * std::atan2(2.0 * vxy, vxx - vyy) * 180.0 / kPi;
        if (angle < 0.0) {
            angle += 180.0;
        }
        region.axisDeg = angle;
        regions.push_back(region);
    }
    // Regions with the same left edge come in no fixed order, since std::sort is not stable.
    std::sort(regions.begin(), regions.end(),
              [](const Region& a, const Region& b) { return a.box.left < b.box.left; });
    return regions;
}

DiscMeasure measureDisc(const RgbView& view) {
    const std::vector<Region> regions = findRegions(view, isForeground, 1);
    DiscMeasure disc;
    if (regions.empty()) {
        return disc;
    }
    const Region& largest =
        *std::max_element(regions.begin(), regions.end(),
                          [](const Region& a, const Region& b) { return a.pixels < b.pixels; });
    const Box& b = largest.box;
    // Left 10 and right 13 give centre 11.5 and width 4; measured like the centroids of Region,
    // that centre would be 12.
    disc.centreX = (b.left + b.right) / 2.0;
    disc.centreY = (b.top + b.bottom) / 2.0;
    disc.width = b.right - b.left + 1;
    disc.height = b.bottom - b.top + 1;
    return disc;
}

std::vector<LineRun> runsAlong(const RgbView& view, double originX, double originY, double dirX,
                               double dirY, double t0, double t1, const ColourClass& inClass,
                               double minLength) {
    constexpr double kStep = 0.25;
    std::vector<LineRun> runs;
    bool inRun = false;
    double runStart = 0.0;
    for (double t = t0; t <= t1 + 1e-9; t += kStep) {
        // A bare cast would pull -0.25 up to 0 and read pixel 0 for a point outside the picture,
        // so floor comes first.
        const int x = static_cast<int>(std::floor(originX + t * dirX));
        const int y = static_cast<int>(std::floor(originY + t * dirY));
        const bool inside =
            x >= 0 && x < view.width && y >= 0 && y < view.height && inClass(pixelAt(view, x, y));
        if (inside && !inRun) {
            runStart = t;
        } else if (!inside && inRun && t - runStart >= minLength) {
            // A run ends at the first sample outside. Along a row from x = 0 with pixels 2 and 3
            // in the class, samples 2.0 to 3.75 are inside and 4.0 is not, giving 2 to 4.
            runs.push_back({runStart, t});
        }
        inRun = inside;
    }
    if (inRun && t1 - runStart >= minLength) {
        runs.push_back({runStart, t1});
    }
    return runs;
}

namespace {

// Pixels at the same place in two pictures of one size for which `differ` holds.
template <typename Differ>
int countPixelPairs(const RgbView& a, const RgbView& b, Differ differ) {
    assert(a.width == b.width && a.height == b.height);
    int count = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            count += differ(pixelAt(a, x, y), pixelAt(b, x, y)) ? 1 : 0;
        }
    }
    return count;
}

}  // namespace

int countDifferingPixels(const RgbView& a, const RgbView& b, int threshold) {
    return countPixelPairs(a, b, [threshold](Rgb p, Rgb q) {
        return std::abs(p.r - q.r) > threshold || std::abs(p.g - q.g) > threshold ||
               std::abs(p.b - q.b) > threshold;
    });
}

// Grey 10 against grey 14 with threshold 5 counts here, as 12 > 5, but not in
// countDifferingPixels, where the largest difference is 4.
int countChangedPixels(const RgbView& a, const RgbView& b, int threshold) {
    return countPixelPairs(a, b, [threshold](Rgb p, Rgb q) {
        return std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > threshold;
    });
}
