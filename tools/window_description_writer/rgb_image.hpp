#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// An 8-bit RGB picture, rows top to bottom, no padding.
struct RgbImage {
    int width = 0;                  // pixels
    int height = 0;                 // pixels
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes
};

// Reads a binary PPM (P6, maxval 255) file; nullopt with a one-line message naming the file on
// anything else.
std::optional<RgbImage> readPpm(const std::string& path, std::string& error);
