#pragma once

#include "sequence/frame_sequence.hpp"

// A frame picture as the form holds it: a handle made by whoever holds the pixels, naming the
// frame it shows. The form only passes it on; the window system draws the frame it names.
struct Frame {
    int index = 0;  // 0 to 27
};
