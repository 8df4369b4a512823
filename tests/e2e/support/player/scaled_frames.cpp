/*
 * Recognises the embedded frames when they are shown scaled, and translates such screenshots back
 * to the unscaled client size. ScaledFrames makes one scaled copy of each frame up front, then
 * compares shots with them and checks the grey around them. judgedAtDensity wraps a screenshot
 * callback with these checks, so a ScreenWatcher given the result can work as it does on an
 * unscaled screen.
 */
#include "scaled_frames.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>

#include "frame_set.hpp"

namespace {

// The limit is inclusive and applies to each channel alone: with tolerance 2, 240 matches 242 but
// not 243.
bool near(const std::uint8_t* a, const std::uint8_t* b, int tolerance) {
    for (int c = 0; c < 3; ++c) {
        if (std::abs(a[c] - b[c]) > tolerance) return false;
    }
    return true;
}

}  // namespace

Picture scaledPicture(const Picture& frame, int width, int height) {
    Picture out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    // Whole factors, which may differ between the axes, repeat pixels without blending: at factor
    // 2, columns 4 and 5 both come from source column 2. Other sizes are interpolated below.
    if (width % frame.width == 0 && height % frame.height == 0) {
        const int fx = width / frame.width, fy = height / frame.height;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::copy_n(frame.pixel(x / fx, y / fy), 3, out.pixel(x, y));
            }
        }
        return out;
    }
    // Maps a target pixel's centre to two neighbouring source pixels and the weight of the second.
    // Going from 2 pixels to 3, pixel 1 gives 1.5 * 2 / 3 - 0.5 = 0.5, an even blend of 0 and 1;
    // pixels 0 and 2 are clamped to the edges.
    const auto source = [](int at, int size, int sourceSize) {
        const double s = std::clamp((at + 0.5) * sourceSize / size - 0.5, 0.0, sourceSize - 1.0);
        const int low = static_cast<int>(s);
        return std::tuple{low, std::min(low + 1, sourceSize - 1), s - low};
    };
    for (int y = 0; y < height; ++y) {
        const auto [y0, y1, ty] = source(y, height, frame.height);
        for (int x = 0; x < width; ++x) {
            const auto [x0, x1, tx] = source(x, width, frame.width);
            for (int c = 0; c < 3; ++c) {
                const double top = frame.pixel(x0, y0)[c] * (1 - tx) + frame.pixel(x1, y0)[c] * tx;
                const double bottom =
                    frame.pixel(x0, y1)[c] * (1 - tx) + frame.pixel(x1, y1)[c] * tx;
                // Rounded once, after both blends, so errors do not add up; a weighted mean of
                // bytes stays within 0 to 255.
                out.pixel(x, y)[c] =
                    static_cast<std::uint8_t>(std::lround(top * (1 - ty) + bottom * ty));
            }
        }
    }
    return out;
}

ScaledFrames::ScaledFrames(const ScaledScreen& screen) : screen_(screen) {
    const FrameSet& frames = FrameSet::embedded();
    for (int i = 0; i < kFrameCount; ++i) {
        frames_.push_back(scaledPicture(frames.frame(i), screen.frameWidth, screen.frameHeight));
    }
}

std::optional<int> ScaledFrames::identify(const Picture& shot) const {
    // Besides rejecting wrong sizes, this guards matches(), which reads the shot at the frame's
    // coordinates without checking bounds.
    if (shot.width != screen_.clientWidth || shot.height != screen_.clientHeight) {
        return std::nullopt;
    }
    // When several frames match within the tolerance, the lowest index wins.
    for (int i = 0; i < kFrameCount; ++i) {
        // A sparse look first: most frames differ from the shot within a few samples.
        if (matches(shot, frames_[std::size_t(i)], 16) &&
            matches(shot, frames_[std::size_t(i)], 1)) {
            return i;
        }
    }
    return std::nullopt;
}

int ScaledFrames::stripFaults(const Picture& shot) const {
    static constexpr std::uint8_t kGrey[3] = {kBackgroundGrey, kBackgroundGrey, kBackgroundGrey};
    int faults = 0;
    for (int y = 0; y < shot.height; ++y) {
        // Rows beside the frame start at its right edge, rows below it at column 0. An 800 by 600
        // frame in an 804 by 605 shot leaves 4 * 600 + 5 * 804 = 6420 pixels to check, each of
        // which must be exactly grey.
        for (int x = y < screen_.frameHeight ? screen_.frameWidth : 0; x < shot.width; ++x) {
            faults += near(shot.pixel(x, y), kGrey, 0) ? 0 : 1;
        }
    }
    return faults;
}

bool ScaledFrames::matches(const Picture& shot, const Picture& frame, int every) const {
    for (int y = 0; y < frame.height; y += every) {
        for (int x = 0; x < frame.width; x += every) {
            if (!near(shot.pixel(x, y), frame.pixel(x, y), screen_.tolerance)) return false;
        }
    }
    return true;
}

// The returned callback owns `shoot` but only refers to `frames`, which must outlive it.
Screenshooter judgedAtDensity(Screenshooter shoot, const ScaledFrames& frames) {
    return [shoot = std::move(shoot), &frames](std::string& error) -> std::optional<Picture> {
        const auto shot = shoot(error);
        if (!shot) return std::nullopt;
        Picture told{kClientWidth, kClientHeight,
                     std::vector<std::uint8_t>(std::size_t(kClientWidth) * kClientHeight * 3,
                                               kBackgroundGrey)};
        const auto shown = frames.identify(*shot);
        if (!shown) {
            // A shot that matches no frame, or has the wrong size, is passed on as a black picture
            // rather than as an error, so watching goes on.
            std::fill(told.rgb.begin(), told.rgb.end(), std::uint8_t{0});
            return told;
        }
        const Picture& frame = FrameSet::embedded().frame(*shown);
        for (int y = 0; y < frame.height; ++y) {
            std::copy_n(frame.pixel(0, y), frame.width * 3, told.pixel(0, y));
        }
        // One altered pixel in the top right corner stands for any number of strip faults; the
        // real count is not passed on.
        if (frames.stripFaults(*shot) != 0) {
            told.pixel(kClientWidth - 1, 0)[0] = 0;
        }
        return told;
    };
}
