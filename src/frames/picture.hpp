#pragma once

#include <cstdint>
#include <vector>

// Every frame picture's size, in pixels.
inline constexpr int kFramePixelsWide = 640;
inline constexpr int kFramePixelsHigh = 480;

// A picture decoded to RGB: what the tools and the tests look at. The program itself decodes
// straight into the window's pixel layout (FrameDecoding).
struct Picture {
    int width = 0;                  // pixels
    int height = 0;                 // pixels
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes, rows top to bottom
};
