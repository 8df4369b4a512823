#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// An 8-bit RGB picture: a frame decoded for the tools and the tests to look at, a rendered or
// read frame in the tools, a screenshot in the tests. The program itself decodes straight into
// the window's pixel layout (FrameDecoding).
struct Picture {
    int width = 0;                  // pixels
    int height = 0;                 // pixels
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes, rows top to bottom, no padding

    // The three bytes of pixel (x, y), which must lie inside the picture.
    std::uint8_t* pixel(int x, int y) {
        return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
    const std::uint8_t* pixel(int x, int y) const {
        return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};
