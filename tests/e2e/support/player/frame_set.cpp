/*
 * Decodes the program's built-in frames once and compares screenshots with them byte by byte. The
 * constructor fills a list of pictures and, beside it, the lowest index that shares each picture;
 * the counting, stepping and identifying methods go through that second list, so equal pictures
 * count as one. Identifying a shot looks only at the frame's own rectangle, and the background
 * count covers the rest of the client area, so a full check of a screenshot takes both.
 */
#include "frame_set.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>

#include "description/embedded_window_description.hpp"
#include "description/window_description.hpp"
#include "frame_support/jpeg_decoder.hpp"
#include "frames/frame_decoding.hpp"
#include "sequence/frame_sequence.hpp"

namespace {

// The bytes widen to int before the subtraction, so a difference may be negative: with tolerance
// 2, 3 against 5 passes and 3 against 6 fails.
bool near(const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes, int tolerance) {
    if (tolerance == 0) return std::memcmp(a, b, bytes) == 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    }
    return true;
}

}  // namespace

const FrameSet& FrameSet::embedded() {
    // Built on the first call; if the constructor throws, the object stays unbuilt and the next
    // call tries again.
    static const FrameSet set;
    return set;
}

FrameSet::FrameSet() {
    std::string error;
    const auto description = readWindowDescription(embeddedWindowDescription(), error);
    if (!description) {
        throw std::runtime_error("window description: " + error);
    }
    auto frames = decodeFrames(description->frames, error);
    if (!frames) {
        throw std::runtime_error("frames: " + error);
    }
    // decodeFrames gives exactly 28 frames of 640 x 480 RGB, or fails above.
    frames_.assign(std::make_move_iterator(frames->begin()),
                   std::make_move_iterator(frames->end()));
    for (const std::size_t same : firstAlike(description->frames)) {
        shownAs_.push_back(static_cast<int>(same));
    }
}

std::vector<int> FrameSet::shown(std::vector<int> frames) const {
    for (int& f : frames) {
        f = shownAs(f);
    }
    return frames;
}

int FrameSet::twins(int i) const {
    int count = 0;
    for (const int lowest : shownAs_) {
        // For frame 27, shown as 17, the entries of both 17 and 27 hold 17, which gives 2.
        count += lowest == shownAs(i) ? 1 : 0;
    }
    return count;
}

int FrameSet::fewestStepsForward(int from, int to) const {
    // Above any distance on the ring (0 to 27), so the first matching pair replaces it. From 27 to
    // 18, the pair 27, 18 gives 19 steps, but its twin 17 gives 1.
    int fewest = kFrameCount;
    for (int a = 0; a < kFrameCount; ++a) {
        for (int b = 0; b < kFrameCount; ++b) {
            if (shownAs(a) == shownAs(from) && shownAs(b) == shownAs(to)) {
                fewest = std::min(fewest, ring(b - a));
            }
        }
    }
    return fewest;
}

std::optional<int> FrameSet::identify(const Picture& shot, int tolerance) const {
    if (shot.width != kClientWidth || shot.height != kClientHeight) {
        return std::nullopt;
    }
    const std::size_t rowBytes = kFramePixelsWide * 3;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        if (shownAs_[i] != static_cast<int>(i)) {
            continue;  // its twin, lower down, did not match either
        }
        const std::uint8_t* expected = frames_[i].rgb.data();
        bool same = true;
        for (int y = 0; y < kFramePixelsHigh && same; ++y) {
            // Compared row by row because the shot's rows are 643 pixels wide and the frame's 640.
            same = near(shot.pixel(0, y), expected + y * rowBytes, rowBytes, tolerance);
        }
        if (same) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

bool FrameSet::rowsOfEither(const Picture& shot, int a, int b, int tolerance) const {
    if (shot.width != kClientWidth || shot.height != kClientHeight) {
        return false;
    }
    const std::size_t rowBytes = kFramePixelsWide * 3;
    // frame() does not wrap its index, so ring() lets callers pass a neighbour such as -1 or 28.
    const std::uint8_t* first = frame(ring(a)).rgb.data();
    const std::uint8_t* second = frame(ring(b)).rgb.data();
    for (int y = 0; y < kFramePixelsHigh; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * rowBytes;
        // Each row is judged alone, so bands may alternate in any order, and a shot wholly of one
        // frame passes too.
        if (!near(shot.pixel(0, y), first + at, rowBytes, tolerance) &&
            !near(shot.pixel(0, y), second + at, rowBytes, tolerance)) {
            return false;
        }
    }
    return true;
}

int backgroundFaults(const Picture& shot, int tolerance) {
    if (shot.width != kClientWidth || shot.height != kClientHeight) {
        return kClientWidth * kClientHeight;
    }
    int faults = 0;
    for (int y = 0; y < kClientHeight; ++y) {
        // Rows 0 to 479 start at x = 640 and check 3 pixels; rows 480 to 483 lie below the frame
        // and check all 643.
        for (int x = y < kFramePixelsHigh ? kFramePixelsWide : 0; x < kClientWidth; ++x) {
            static constexpr std::uint8_t kGrey[3] = {kBackgroundGrey, kBackgroundGrey,
                                                      kBackgroundGrey};
            faults += near(shot.pixel(x, y), kGrey, 3, tolerance) ? 0 : 1;
        }
    }
    return faults;
}
