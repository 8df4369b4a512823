/*
 * Turns a rendered frame into a square icon picture. cutOut floods the dark background inwards
 * from the frame's edges, finds the box around what the flood did not reach, and copies that into
 * a transparent square. resize then brings such a square to another size by averaging areas. Both
 * work on straight alpha, so resize weights colours by alpha while summing and divides it out
 * again at the end.
 */
#include "icon.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The brightest channel decides, so a dark but pure blue of 25 already counts as drawing. The
// pixel must lie inside the frame; nothing is checked here.
bool isBackground(const Picture& frame, int x, int y) {
    const std::uint8_t* p = frame.rgb.data() + (static_cast<std::size_t>(y) * frame.width + x) * 3;
    return std::max({p[0], p[1], p[2]}) <= kBackgroundLevel;
}

}  // namespace

RgbaImage cutOut(const Picture& frame) {
    const int w = frame.width;
    const int h = frame.height;
    // Flood the black from the edges; black enclosed by the drawing (a slot, a shadow) stays.
    std::vector<bool> outside(static_cast<std::size_t>(w) * h, false);
    // Pixels whose neighbours are still to be visited. An explicit stack keeps a large background
    // from exhausting the call stack, as recursion could.
    std::vector<std::pair<int, int>> todo;
    // Marks a pixel when it is pushed, not when it is popped, so each enters the stack at most
    // once and the loop below ends. The bounds test comes first because the reads after it are
    // unchecked.
    const auto reach = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        const auto i = static_cast<std::size_t>(y) * w + x;
        if (outside[i] || !isBackground(frame, x, y)) return;
        outside[i] = true;
        todo.emplace_back(x, y);
    };
    for (int x = 0; x < w; ++x) {
        reach(x, 0);
        reach(x, h - 1);
    }
    for (int y = 0; y < h; ++y) {
        reach(0, y);
        reach(w - 1, y);
    }
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        reach(x + 1, y);
        reach(x - 1, y);
        reach(x, y + 1);
        reach(x, y - 1);
    }

    // The box starts inside out, so the first drawing pixel sets all four sides; right stays -1 if
    // there is none.
    int left = w, top = h, right = -1, bottom = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!outside[static_cast<std::size_t>(y) * w + x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    RgbaImage out;
    if (right < 0) return out;

    // A margin of 1/32 of the side on each edge keeps the drawing off the icon's border.
    const int side = std::max(right - left + 1, bottom - top + 1);
    // A drawing of 100 x 60 gives side 100, margin 3 and size 106; below 64 pixels the margin is
    // held at 1.
    out.size = side + 2 * std::max(1, side / 32);
    // With left 10, right 109 and size 106 this is (10 + 109 + 1 - 106) / 2 = 7, three pixels left
    // of the drawing.
    const int originX = (left + right + 1 - out.size) / 2;
    const int originY = (top + bottom + 1 - out.size) / 2;
    out.rgba.assign(static_cast<std::size_t>(out.size) * out.size * 4, 0);
    for (int y = 0; y < out.size; ++y) {
        for (int x = 0; x < out.size; ++x) {
            const int fx = originX + x;
            const int fy = originY + y;
            // The square may reach past the frame; such pixels keep the transparent zeros from
            // assign.
            if (fx < 0 || fy < 0 || fx >= w || fy >= h) continue;
            const auto from = static_cast<std::size_t>(fy) * w + fx;
            if (outside[from]) continue;
            std::uint8_t* to = out.rgba.data() + (static_cast<std::size_t>(y) * out.size + x) * 4;
            std::copy_n(frame.rgb.data() + from * 3, 3, to);
            to[3] = 255;
        }
    }
    return out;
}

RgbaImage resize(const RgbaImage& image, int size) {
    RgbaImage out;
    out.size = size;
    out.rgba.assign(static_cast<std::size_t>(size) * size * 4, 0);
    // From 100 to 40 pixels the scale is 2.5: new pixel 1 spans 2.5 to 5, which is half of old
    // pixel 2 and all of 3 and 4.
    const double scale = static_cast<double>(image.size) / size;  // old pixels per new pixel
    // How much of old pixel i (along one axis) lies under the span [from, to).
    const auto overlap = [](int i, double from, double to) {
        return std::max(0.0, std::min<double>(i + 1, to) - std::max<double>(i, from));
    };
    for (int y = 0; y < size; ++y) {
        const double y0 = y * scale, y1 = (y + 1) * scale;
        for (int x = 0; x < size; ++x) {
            const double x0 = x * scale, x1 = (x + 1) * scale;
            double sum[4] = {0, 0, 0, 0};
            double area = 0;
            // The test against image.size stops a span whose end is rounded slightly upwards from
            // reading past the last row.
            for (int sy = static_cast<int>(y0); sy < std::ceil(y1) && sy < image.size; ++sy) {
                const double wy = overlap(sy, y0, y1);
                for (int sx = static_cast<int>(x0); sx < std::ceil(x1) && sx < image.size; ++sx) {
                    const double weight = wy * overlap(sx, x0, x1);
                    const std::uint8_t* p =
                        image.rgba.data() + (static_cast<std::size_t>(sy) * image.size + sx) * 4;
                    const double alpha = p[3] / 255.0;
                    // Without the alpha factor, the black stored under transparent pixels would
                    // darken the drawing's edges.
                    for (int c = 0; c < 3; ++c) sum[c] += weight * alpha * p[c];
                    sum[3] += weight * p[3];
                    area += weight;
                }
            }
            std::uint8_t* to = out.rgba.data() + (static_cast<std::size_t>(y) * size + x) * 4;
            const double alpha = sum[3] / area;  // 0..255
            // Half opaque 200 and half transparent gives a mean of 100 and alpha 127.5, and 100 *
            // 255 / 127.5 restores 200.
            for (int c = 0; c < 3; ++c) {
                // Back from premultiplied: sum[c] / area is colour times alpha / 255.
                const double colour = alpha > 0 ? sum[c] / area * 255.0 / alpha : 0.0;
                to[c] = static_cast<std::uint8_t>(std::clamp(std::lround(colour), 0L, 255L));
            }
            to[3] = static_cast<std::uint8_t>(std::clamp(std::lround(alpha), 0L, 255L));
        }
    }
    return out;
}
