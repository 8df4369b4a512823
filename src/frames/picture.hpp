#pragma once

#include <cstdint>
#include <vector>

// One decoded frame, kept in memory for the whole run. The window system
// makes its own drawable copy once; the engine only passes pointers around.
struct Picture {
    int width = 0;                    // pixels
    int height = 0;                   // pixels
    std::vector<std::uint8_t> rgb;    // width * height * 3 bytes, rows top to bottom
};
