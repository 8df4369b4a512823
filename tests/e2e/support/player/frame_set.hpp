#pragma once

#include <optional>
#include <vector>

#include "frame_support/picture.hpp"
#include "sequence/frame_sequence.hpp"

// The player's client area in pixels, and the grey the drawing area shows around a frame.
inline constexpr int kClientWidth = 643;
inline constexpr int kClientHeight = 484;
inline constexpr std::uint8_t kBackgroundGrey = 0xF0;

// Frame index i taken on the ring of 28 frames: -1 is 27, 28 is 0.
inline int ring(int i) { return ((i % kFrameCount) + kFrameCount) % kFrameCount; }

// The 28 frames as the program carries them, decoded by the program's own reader and decoder.
class FrameSet {
public:
    // Decodes the frames built into the program once per test process. Throws
    // std::runtime_error when the stream does not read.
    static const FrameSet& embedded();

    // Frame i, 640 x 480 RGB.
    const Picture& frame(int i) const { return frames_[static_cast<std::size_t>(i)]; }

    // The lowest frame index with the same picture as frame i: a screenshot cannot tell equal
    // frames apart (frame 27 repeats frame 17), so this is what it shows for frame i.
    int shownAs(int i) const { return shownAs_[static_cast<std::size_t>(ring(i))]; }
    // Each of `frames` as shownAs gives it, in the same order.
    std::vector<int> shown(std::vector<int> frames) const;
    // How many frames have the same picture as frame i, itself included.
    int twins(int i) const;
    // The fewest steps forward round the ring from a frame showing as `from` to one showing as
    // `to`, either of them any frame with that picture: 0 when they show the same picture.
    int fewestStepsForward(int from, int to) const;

    // Which frame a screenshot of the client area shows, compared pixel for pixel at the
    // top-left corner, as shownAs gives it; nullopt when it shows none of them or has another
    // size. Each channel may differ by `tolerance` at most: 0 on screens of 24 bits or more,
    // the rounding of the narrower channels on others.
    std::optional<int> identify(const Picture& shot, int tolerance = 0) const;
    // Whether each row of the frame's place in a screenshot of the client area (its top-left
    // 640 x 480 pixels) is that row of frame `a` or of frame `b`, each channel within
    // `tolerance`: what a look may see while the screen changes from one to the other in bands
    // of rows. False when the shot has another size.
    bool rowsOfEither(const Picture& shot, int a, int b, int tolerance = 0) const;

private:
    FrameSet();
    std::vector<Picture> frames_;
    std::vector<int> shownAs_;
};

// Pixels of the client area right of and below a 640 x 480 frame that are not the background
// grey, each channel within `tolerance`; the whole client area counts when the shot has another
// size.
int backgroundFaults(const Picture& shot, int tolerance = 0);
