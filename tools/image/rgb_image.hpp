#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The tools' picture: 8-bit RGB, rows top to bottom, no padding.
struct RgbImage {
    int width = 0;                  // pixels
    int height = 0;                 // pixels
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes

    // The three bytes of pixel (x, y), which must lie inside the picture.
    std::uint8_t* pixel(int x, int y) {
        return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
    const std::uint8_t* pixel(int x, int y) const {
        return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};

// A black picture of `width` x `height` pixels.
RgbImage makeBlackImage(int width, int height);

// Reads a binary PPM (P6, maxval 255) with nothing after the pixels; nullopt with a one-line
// message naming the file on anything else.
std::optional<RgbImage> readPpm(const std::string& path, std::string& error);

// Writes `image` as a binary PPM (P6, maxval 255, a single newline between header fields);
// false with a one-line message naming the file on failure.
bool writePpm(const std::string& path, const RgbImage& image, std::string& error);

// The name of frame `frame`'s file in a folder of rendered frames: frame00.ppm, frame01.ppm, ...
std::string framePpmName(int frame);
