#pragma once

#include <cstddef>

#include "sequence/frame_sequence.hpp"

// A frame picture as the form holds it: a handle made by whoever holds the pixels, naming the
// frame it shows. The form only passes it on; the window system draws the frame it names.
struct Frame {
    int index = 0;  // 0 to 27
};

// The frame holders Image1 to Image28: holder Image(i + 1) carries the picture of frame i.
class FrameHolders {
public:
    virtual ~FrameHolders() = default;

    // The picture holder Image(i + 1) carries, i from 0 to 27; waits until the holder has it.
    // Throws when it can never have it (its frame could not be decoded).
    virtual const Frame* picture(std::size_t i) = 0;
};
