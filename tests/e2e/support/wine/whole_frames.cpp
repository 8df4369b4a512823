/*
 * Builds the pictures the client area may show and compares screenshots with them row by row, to
 * tell a shot torn between frames from a wrong one. The Screenshooter returned here shares
 * ownership of that set and only reads it. It first asks whether one frame matches throughout, and
 * only failing that whether each row belongs to some frame, which decides if shooting again is
 * worthwhile.
 */
#include "whole_frames.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "frame_set.hpp"

namespace {

// A frame arrives in a handful of bands: many more distinct pictures showing no frame whole are
// no frame arriving.
constexpr int kDistinctTornShots = 32;

// The frame `frame` at the top-left corner of a client area of `width` x `height` on the grey.
Picture onTheGrey(const Picture& frame, int width, int height) {
    // The frame must fit in the client area, since its rows are copied without clipping. A 2 x 1
    // frame in a 3 x 2 area fills the first 6 of 18 bytes; the other 12 stay grey.
    Picture client{width, height,
                   std::vector<std::uint8_t>(std::size_t(width) * height * 3, kBackgroundGrey)};
    for (int y = 0; y < frame.height; ++y) {
        std::copy_n(frame.pixel(0, y), std::size_t(frame.width) * 3, client.pixel(0, y));
    }
    return client;
}

bool sameRow(const Picture& shot, const Picture& frame, int y, int tolerance) {
    const std::uint8_t* a = shot.pixel(0, y);
    const std::uint8_t* b = frame.pixel(0, y);
    for (std::size_t i = 0; i < std::size_t(shot.width) * 3; ++i) {
        // At tolerance 2, 100 against 102 passes and 100 against 103 ends the comparison.
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    }
    return true;
}

// Must hold before sameRow, which reads shot.width pixels of both pictures unchecked. The first
// frame stands for the set, as both builders make its pictures one size.
bool sameSize(const Picture& shot, const ClientPictures& frames) {
    return !frames.frames.empty() && shot.width == frames.frames.front().width &&
           shot.height == frames.frames.front().height;
}

}  // namespace

std::shared_ptr<const ClientPictures> clientPicturesAt96() {
    auto pictures = std::make_shared<ClientPictures>();
    for (int i = 0; i < kFrameCount; ++i) {
        pictures->frames.push_back(
            onTheGrey(FrameSet::embedded().frame(i), kClientWidth, kClientHeight));
    }
    return pictures;
}

std::shared_ptr<const ClientPictures> clientPicturesAt(const ScaledFrames& scaled) {
    auto pictures = std::make_shared<ClientPictures>();
    pictures->tolerance = scaled.screen().tolerance;
    for (int i = 0; i < kFrameCount; ++i) {
        pictures->frames.push_back(
            onTheGrey(scaled.frame(i), scaled.screen().clientWidth, scaled.screen().clientHeight));
    }
    return pictures;
}

bool showsAFrame(const Picture& shot, const ClientPictures& frames) {
    if (!sameSize(shot, frames)) return false;
    for (const Picture& frame : frames.frames) {
        bool all = true;
        for (int y = 0; y < shot.height && all; ++y) {
            all = sameRow(shot, frame, y, frames.tolerance);
        }
        if (all) return true;
    }
    return false;
}

bool rowsOfFrames(const Picture& shot, const ClientPictures& frames) {
    if (!sameSize(shot, frames)) return false;
    for (int y = 0; y < shot.height; ++y) {
        bool any = false;
        for (std::size_t i = 0; i < frames.frames.size() && !any; ++i) {
            any = sameRow(shot, frames.frames[i], y, frames.tolerance);
        }
        if (!any) return false;
    }
    return true;
}

Screenshooter wholeFrames(Screenshooter shoot, std::shared_ptr<const ClientPictures> frames,
                          Clock::duration settle) {
    // Held by pointer because the lambda's captures are const, and so that its copies share one
    // flag.
    auto seenAFrame = std::make_shared<bool>(false);
    return [shoot = std::move(shoot), frames = std::move(frames), settle,
            seenAFrame](std::string& error) -> std::optional<Picture> {
        std::optional<Picture> first = shoot(error);
        if (!first || showsAFrame(*first, *frames)) {
            *seenAFrame = *seenAFrame || first.has_value();
            return first;
        }
        if (!*seenAFrame || !rowsOfFrames(*first, *frames)) {
            return first;  // before the first frame nothing is torn; after it, a fault
        }
        // A copy, not a move: `first` is still needed if no frame settles.
        std::optional<Picture> latest = first;
        int distinct = 1;
        const auto giveUp = Clock::now() + settle;
        // The time is checked only between shots, so a slow one can overrun `settle`; at zero,
        // `first` is returned without another try.
        while (Clock::now() < giveUp && distinct < kDistinctTornShots) {
            std::optional<Picture> next = shoot(error);
            if (!next) {
                return next;
            }
            if (showsAFrame(*next, *frames)) {
                return next;
            }
            // A repeat of the latest torn picture has already passed the row check and does not
            // count as distinct; A, B, A counts as 3.
            if (next->rgb != latest->rgb) {
                if (!rowsOfFrames(*next, *frames)) {
                    return next;
                }
                ++distinct;
                latest = std::move(next);
            }
        }
        return first;
    };
}
